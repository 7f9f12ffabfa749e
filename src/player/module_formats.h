// module_formats.h -- every module format and variant the player reads, one record each, in the
// order the loader chain tries them. The chain (player.cpp), the tracker profile (profile.cpp)
// and modplay --info all read this one table: a new variant is a record here and, when its
// layout is new, a reader.
#pragma once

#include "brix/player.h"
#include "player/module.h"

#include <cstdint>

namespace brix {

struct ModuleFile;
struct PlaybackRules;

// How a file of the MOD family lays out its header and patterns.
enum class ModLayout : uint8_t {
    None,            // not of the MOD family
    Tagged,          // 31 samples, a tag at 1080, patterns of `channels` channels
    Halves,          // Startrekker FLT8: 8-channel patterns stored as two 4-channel halves
    Tracks,          // Soundtracker 2.6 / Ice Tracker: orders name four tracks each, tag at 1464
    Soundtracker15,  // Ultimate Soundtracker and its kin: 15 samples, no tag, 4 channels
};

struct ModuleVariant;

// True when the file is of this variant (the signature and whatever else the variant's files
// always have); the read may still find it damaged.
using RecogniseFn = bool (*)(const ModuleFile* file, const ModuleVariant& variant);
// Reads the file into module; false with LoadStatus set. LOAD_NOT_THIS_FORMAT lets the chain try
// the next record.
using ReadFn = bool (*)(Module* module, ModuleFile* file, const ModuleVariant& variant, const LoadOptions& options);

struct ModuleVariant {
    const char* name;  // the tracker that writes it, as modplay --info shows it
    uint8_t format;    // FORMAT_* (which engine plays it)
    RecogniseFn recognise;
    ReadFn read;
    const PlaybackRules* trackerRules;  // the tracker profile's rules for it
    const char* tag;                    // MOD family: the 4 tag bytes ('#' any digit)
    int channels;                       // MOD family: its channels (0: the tag's digits say)
    ModLayout layout;
};

// The table, ended by a record with a null name.
extern const ModuleVariant ModuleVariants[];

// The first record that recognises the file, from `from` on (null: the table's start); null
// when none does.
const ModuleVariant* RecogniseModule(const ModuleFile* file, const ModuleVariant* from = nullptr);

// The variant's format name: "MOD", "S3M", "XM" or "IT".
const char* FormatName(uint8_t format);

}  // namespace brix
