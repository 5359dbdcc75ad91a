// Push client against a loopback relay.
#include <gtest/gtest.h>
