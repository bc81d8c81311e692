#pragma once

#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/platform/plugins.h"
#include "features/products/repositories/product_repository.h"
#include "support/fake_file_picker.h"
#include "support/test_env.h"
#include "support/test_products.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace tavrin::test {

inline Product addProduct(Product p)
{
    p.id = ProductRepository().insertProduct(p);
    return p;
}

// Finds a child of `root` by objectName and type; fails the test when it is missing.
template <class T> T* child(QObject* root, const char* name)
{
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << "missing " << name;
    return w;
}

inline QString textOf(QObject* root, const char* name)
{
    auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// The newest top-level dialog of type T that is still open.
template <class T> T* openDialog()
{
    T* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
            found = d;
    return found;
}

// Deferred deletes never run under processEvents alone.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits for every queued store call and the answers they post.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        async::waitForIdle();
        QCoreApplication::processEvents();
    }
}

class BackOfficeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshDatabase();
        picker = std::make_shared<FakeFilePicker>();
        plugins().setFilePicker(picker);
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits("QDialog"))
                w->close();
        settle();
        flushDeletes();
    }
    std::shared_ptr<FakeFilePicker> picker;
};

} // namespace tavrin::test
