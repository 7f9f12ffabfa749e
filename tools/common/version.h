// version.h -- the version the tools print for --version.
#pragma once

constexpr const char* ZEPHYRINE_VERSION = "1.0";
