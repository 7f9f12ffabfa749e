// scratch.h -- for tests: folders of a test's own (mkdtemp) and environment settings undone at the end of a scope.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

// A new, empty folder whose name no other test or run can hold: "zephyrine_TAG_XXXXXX" under the
// temporary folder (which the test main makes of each run's own).
inline std::filesystem::path MakeScratchFolder(const std::string& tag)
{
    std::string pattern = (std::filesystem::temp_directory_path() / ("zephyrine_" + tag + "_XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp " + pattern + " failed");
    return pattern;
}

// A scratch folder removed when it goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag) : path_(MakeScratchFolder(tag)) {}
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    operator const std::filesystem::path&() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or, with no value, unsets) an environment variable until the end of the scope, then puts
// back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};
