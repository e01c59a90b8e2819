#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "sandbox/sandbox_server.h"

namespace tessaly::testing_support {

// The two sandboxes the https suites start: `own`, which the tests talk to,
// and `other`, whose authority signs nothing `own` serves, so that trusting
// the wrong authority can be shown to fail. Where the build's sandbox
// serves no TLS (sandboxServesTls()), the suites skip instead.
struct TlsSandboxes {
  std::unique_ptr<SandboxServer> own;
  std::unique_ptr<SandboxServer> other;

  ::testing::AssertionResult start() {
    SandboxOptions options;
    options.tls = true;
    own = std::make_unique<SandboxServer>(options);
    if (!own->start()) return ::testing::AssertionFailure() << own->errorText();
    other = std::make_unique<SandboxServer>(options);
    if (!other->start()) return ::testing::AssertionFailure() << other->errorText();
    return ::testing::AssertionSuccess();
  }
};

}  // namespace tessaly::testing_support
