// Registers the process environment of the configuration tests.
#include "framework/config/tests/config_test_support.h"

namespace {

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new qardoa::testing::ConfigProcessEnvironment);

}  // namespace
