// module_formats.cpp -- the table of module formats and variants, in the order they are tried.
#include "player/module_formats.h"

#include "player/it_loader.h"
#include "player/mod_loader.h"
#include "player/module_file.h"
#include "player/profile.h"
#include "player/s3m_loader.h"
#include "player/xm_loader.h"

#include <cstring>

namespace brix {
namespace {

// Compares count bytes at an absolute offset without moving pos, so one recogniser leaves nothing
// behind for the next.
bool BytesAre(const ModuleFile* file, size_t offset, const char* text, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (ModuleFileByteAt(file, offset + i) != static_cast<uint8_t>(text[i]))
            return false;
    // Bytes past the end read as 0 and would match a zero in text; the size test makes a match
    // need bytes the file really has.
    return file->size >= offset + count;
}

// Little-endian word at an absolute offset, pos untouched: bytes 04 01 give 0x104. Bytes past the
// end count as 0, so a file cut before the word gives 0.
uint16_t WordAt(const ModuleFile* file, size_t offset)
{
    return static_cast<uint16_t>(ModuleFileByteAt(file, offset) | ModuleFileByteAt(file, offset + 1) << 8);
}

// The S3M tracker word's top nibble names the tracker that saved the file.
constexpr int SCREAM_TRACKER_ID = 1;
constexpr int IMAGO_ORPHEUS_ID = 2;
constexpr int IMPULSE_TRACKER_ID = 3;
constexpr int SCHISM_TRACKER_ID = 4;
constexpr int OPENMPT_ID = 5;
// Gives 0 to 15 for a file with the SCRM signature and -1 for one without, which keeps a tracker
// nibble of 0 apart from "not an S3M". A word of 0x1320 gives 1.
int S3mTracker(const ModuleFile* file)
{
    return BytesAre(file, 44, "SCRM", 4) ? WordAt(file, 40) >> 12 : -1;
}
// The id is a template argument because a table record holds a plain function pointer: each
// instantiation is a recogniser of its own with the RecogniseFn signature.
template <int Id>
bool IsS3mBy(const ModuleFile* file, const ModuleVariant&)
{
    return S3mTracker(file) == Id;
}
// Any other word (0 included): Scream Tracker's rules.
bool IsS3mByOther(const ModuleFile* file, const ModuleVariant&)
{
    // With ids 1 to 5 taken by records of their own, this one accepts 0 and 6 to 15, so a file
    // with the SCRM signature matches exactly one S3M record. An id given its own record must be
    // excluded here too, or both would claim it.
    const int id = S3mTracker(file);
    return id >= 0 && id != SCREAM_TRACKER_ID && id != IMAGO_ORPHEUS_ID && id != IMPULSE_TRACKER_ID &&
           id != SCHISM_TRACKER_ID && id != OPENMPT_ID;
}

// XM 1.04 keeps the patterns before the instruments; 1.02 and 1.03 the other way round.
constexpr uint16_t XM_CURRENT_VERSION = 0x104;
// The signature and the byte at 37 must both match. A file shorter than 38 bytes reads 0 there and
// is turned down.
bool IsXm(const ModuleFile* file)
{
    return BytesAre(file, 0, "Extended Module: ", 17) && ModuleFileByteAt(file, 37) == 26;
}
// This test and IsOldXm split the XM files at 0x104 with no gap or overlap. A file that ends
// before the version word reads it as 0 and counts as old.
bool IsXm104(const ModuleFile* file, const ModuleVariant&)
{
    return IsXm(file) && WordAt(file, 58) >= XM_CURRENT_VERSION;
}
bool IsOldXm(const ModuleFile* file, const ModuleVariant&)
{
    return IsXm(file) && WordAt(file, 58) < XM_CURRENT_VERSION;
}

// Impulse Tracker 2.00 changed the instrument layout; older files say so in their compatible-with word.
constexpr uint16_t IT_NEW_INSTRUMENTS = 0x200;
// The split with IsOldIt is at 0x200: a word of 0x0214 is accepted here, 0x0100 there. As with XM,
// a word lost to truncation reads as 0 and lands on the old side.
bool IsIt(const ModuleFile* file, const ModuleVariant&)
{
    return BytesAre(file, 0, "IMPM", 4) && WordAt(file, 42) >= IT_NEW_INSTRUMENTS;
}
bool IsOldIt(const ModuleFile* file, const ModuleVariant&)
{
    return BytesAre(file, 0, "IMPM", 4) && WordAt(file, 42) < IT_NEW_INSTRUMENTS;
}

// The three readers below fit the loaders to the ReadFn signature. They ignore the variant, so
// records that share a reader load alike and differ in name, recogniser and tracker rules.
bool ReadS3mFile(Module* module, ModuleFile* file, const ModuleVariant&, const LoadOptions&)
{
    return ReadS3m(module, file);
}
bool ReadXmFile(Module* module, ModuleFile* file, const ModuleVariant&, const LoadOptions&)
{
    return ReadXm(module, file);
}
// The one reader here that passes the load options on. Both IT records use it, so ReadItWith gets
// old files as well as new ones and has the options at hand for either.
bool ReadItFile(Module* module, ModuleFile* file, const ModuleVariant&, const LoadOptions& options)
{
    return ReadItWith(module, file, options);
}

// The table stores the returned pointer, so the rules are looked up while ModuleVariants is
// initialised, not for each file. Records that give no createdWith ask with 0.
const PlaybackRules* Tracker(uint8_t format, uint16_t createdWith = 0)
{
    return ProfileRules(PROFILE_TRACKER, format, createdWith);
}

// A tracker id is shifted back into the top nibble, where S3mTracker finds it, with the version
// bits left 0: Impulse Tracker's 3 becomes 0x3000. Scream Tracker, OpenMPT and unnamed trackers
// have no such word and ask for the S3M rules with 0.
constexpr uint16_t IT_S3M = IMPULSE_TRACKER_ID << 12;
constexpr uint16_t IMAGO_S3M = IMAGO_ORPHEUS_ID << 12;
constexpr uint16_t SCHISM_S3M = SCHISM_TRACKER_ID << 12;

}  // namespace

// MOD tags at 1080 first (the MOD loader has always been tried first), then the formats with
// signatures at the start, then the Soundtracker 2.6 / Ice Tracker tags at 1464 (which pattern
// data of the others could hold), and last the tagless 15-sample Soundtracker files, which only a
// strict look at every field tells.
const ModuleVariant ModuleVariants[] = {
    // name, format, recogniser, reader, tracker rules; for the MOD family its tag, channels and layout
    {"ProTracker", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "M.K.", 4, ModLayout::Tagged},
    {"ProTracker (over 64 patterns)", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "M!K!", 4,
     ModLayout::Tagged},
    {"NoiseTracker", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "NSMS", 4, ModLayout::Tagged},
    {"Startrekker FLT4", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "FLT4", 4,
     ModLayout::Tagged},
    {"Startrekker FLT8", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "FLT8", 8,
     ModLayout::Halves},
    {"Octalyser CD61", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "CD61", 6, ModLayout::Tagged},
    {"Octalyser CD81", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "CD81", 8, ModLayout::Tagged},
    {"Oktalyzer OKTA", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "OKTA", 8, ModLayout::Tagged},
    {"Oktalyzer OCTA", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "OCTA", 8, ModLayout::Tagged},
    {"Digital Tracker FA04", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "FA04", 4,
     ModLayout::Tagged},
    {"Digital Tracker FA06", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "FA06", 6,
     ModLayout::Tagged},
    {"Digital Tracker FA08", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "FA08", 8,
     ModLayout::Tagged},
    {"TakeTracker TDZ", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "TDZ#", 0, ModLayout::Tagged},
    {"His Master's Noise FEST", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "FEST", 4,
     ModLayout::Tagged},
    {"His Master's Noise M&K!", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "M&K!", 4,
     ModLayout::Tagged},
    {"FastTracker nCHN", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "#CHN", 0,
     ModLayout::Tagged},
    {"FastTracker nnCH", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "##CH", 0,
     ModLayout::Tagged},
    // A "CH" tag whose number a blank ends ("1 CH"), as the loader has always read it.
    {"FastTracker nCH", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "# CH", 0, ModLayout::Tagged},
    {"Scream Tracker 3", FORMAT_S3M, IsS3mBy<SCREAM_TRACKER_ID>, ReadS3mFile, Tracker(FORMAT_S3M), nullptr, 0,
     ModLayout::None},
    {"Impulse Tracker", FORMAT_S3M, IsS3mBy<IMPULSE_TRACKER_ID>, ReadS3mFile, Tracker(FORMAT_S3M, IT_S3M), nullptr, 0,
     ModLayout::None},
    {"Imago Orpheus", FORMAT_S3M, IsS3mBy<IMAGO_ORPHEUS_ID>, ReadS3mFile, Tracker(FORMAT_S3M, IMAGO_S3M), nullptr, 0,
     ModLayout::None},
    {"Schism Tracker", FORMAT_S3M, IsS3mBy<SCHISM_TRACKER_ID>, ReadS3mFile, Tracker(FORMAT_S3M, SCHISM_S3M), nullptr, 0,
     ModLayout::None},
    {"OpenMPT", FORMAT_S3M, IsS3mBy<OPENMPT_ID>, ReadS3mFile, Tracker(FORMAT_S3M), nullptr, 0, ModLayout::None},
    {"an unnamed S3M tracker", FORMAT_S3M, IsS3mByOther, ReadS3mFile, Tracker(FORMAT_S3M), nullptr, 0, ModLayout::None},
    {"FastTracker 2", FORMAT_XM, IsXm104, ReadXmFile, Tracker(FORMAT_XM), nullptr, 0, ModLayout::None},
    {"FastTracker 2 (XM 1.02/1.03)", FORMAT_XM, IsOldXm, ReadXmFile, Tracker(FORMAT_XM), nullptr, 0, ModLayout::None},
    {"Impulse Tracker", FORMAT_IT, IsIt, ReadItFile, Tracker(FORMAT_IT), nullptr, 0, ModLayout::None},
    {"Impulse Tracker 1.x", FORMAT_IT, IsOldIt, ReadItFile, Tracker(FORMAT_IT), nullptr, 0, ModLayout::None},
    {"Soundtracker 2.6 MTN", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "MTN\0", 4,
     ModLayout::Tracks},
    {"Ice Tracker IT10", FORMAT_MOD, RecogniseModTag, ReadModVariant, Tracker(FORMAT_MOD), "IT10", 4,
     ModLayout::Tracks},
    {"Ultimate Soundtracker (15 samples)", FORMAT_MOD, RecogniseSoundtracker15, ReadModVariant, Tracker(FORMAT_MOD),
     nullptr, 4, ModLayout::Soundtracker15},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, ModLayout::None},
};

// The search includes from itself, so a caller going on after a record whose read failed must pass
// the one after it, or it gets the same record again. A non-null from must point into
// ModuleVariants, because the walk stops only at the record with a null name.
const ModuleVariant* RecogniseModule(const ModuleFile* file, const ModuleVariant* from)
{
    // The name is tested before recognise is called, since the closing record's function pointers
    // are null. The first match wins, which is what makes the table's order matter.
    for (const ModuleVariant* v = from ? from : ModuleVariants; v->name; ++v)
        if (v->recognise(file, *v))
            return v;
    return nullptr;
}

// The result is a string literal, so callers may keep it and must not free it. A format outside
// the four gives "?" rather than null, so it can be printed as it is.
const char* FormatName(uint8_t format)
{
    switch (format) {
    case FORMAT_MOD: return "MOD";
    case FORMAT_S3M: return "S3M";
    case FORMAT_XM: return "XM";
    case FORMAT_IT: return "IT";
    default: return "?";
    }
}

}  // namespace brix
