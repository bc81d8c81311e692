#pragma once

#include "core/platform/async.h"
#include "core/platform/plugins.h"
#include "support/fake_printer.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavrin::test {

// A fresh database and preference store with the fake printer plugged in; on tear-down waits for
// the background work and unplugs every plug-in.
class PrinterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshDatabase();
        freshSettings();
        printer = std::make_shared<FakePrinter>();
        plugins().setPrinter(printer);
    }
    void TearDown() override
    {
        async::waitForIdle();
        plugins().clear();
    }

    std::shared_ptr<FakePrinter> printer;
};

} // namespace tavrin::test
