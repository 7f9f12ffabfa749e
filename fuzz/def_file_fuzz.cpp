// def_file_fuzz.cpp -- any bytes as a DEF file: every setting of interface.def read, one written back.
#include "config/def_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace brix;

// Passes the input through a temporary file because OpenDefFile takes a path, then runs lookups
// and edits on the text held in memory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = (std::filesystem::temp_directory_path() / "zephyrine_def_fuzz.def").string();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    DEF_FILE* def = OpenDefFile(file.c_str());
    char text[260];
    int value = 0;
    // PaddLeftKeys1 is a prefix of PaddLeftKeys10, and the last two keys are the format's own
    // separator and line-end characters.
    for (const char* key : {"ButtonGrey_R", "PaddLeftKeys1", "PaddLeftKeys10", "BrixConfigHerculesDebug", ":", "\r"}) {
        DefReadString(def, key, text, "", sizeof text);
        DefReadInt(def, key, &value, 0);
    }
    DefWriteStringTest(def, "PaddLeftKeys1", "1966080");
    DefWriteInt(def, "NewKey", -1);
    // Writes the modified text back to the path, so the file is removed only afterwards.
    CloseDefFile(def);
    std::remove(file.c_str());
    return 0;
}
