#pragma once

namespace tavrin {

// Features reach each other's screens and widgets only through the hooks they declare
// (`<feature>/screens/*_hooks.h`); this fills every one of them. AppShell calls it, and so does
// anything that builds a feature's screen on its own (the tests' main). Hooks already set (a
// test's own) are kept.
struct FeatureHooks {
    static void install();
};

} // namespace tavrin
