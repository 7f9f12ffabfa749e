// platform_placeholder.cpp
