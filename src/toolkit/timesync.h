// timesync.h -- the scripting registry of named library functions and TimeSync's timed move paths.
#pragma once

#include <cstdint>

namespace brix {

// ---- PublicFunctions: functions a script can call by name --------------------------------------

// Any function, entered under a name; the caller casts it back with the parameter codes in hand.
using PublicFunctionAddress = void (*)();

constexpr int PUBLIC_FUNCTION_MAX = 100;        // entries in the registry
constexpr int PUBLIC_FUNCTION_MAX_PARAMS = 20;  // parameter codes per entry
constexpr int PUBLIC_FUNCTION_NAME_BYTES = 32;  // name with its terminating zero

// Parameter codes, one per parameter of an entry.
enum PublicParameterCode : uint8_t {
    PARAM_U1 = 0,
    PARAM_S1 = 1,
    PARAM_U2 = 2,
    PARAM_S2 = 3,
    PARAM_U4 = 4,
    PARAM_S4 = 5,
    PARAM_VARIABLE = 9,  // "V": a variable list of further arguments
};

struct PublicFunction {
    int Stage;                                           // registration stage at the time of the call
    int Id;                                              // caller-chosen number
    PublicFunctionAddress Function;                      // the function to call
    uint8_t ParameterCodes[PUBLIC_FUNCTION_MAX_PARAMS];  // PublicParameterCode per parameter
    char Name[PUBLIC_FUNCTION_NAME_BYTES];               // zero-terminated, at most 31 characters
    int ArgumentBytes;                                   // 4 x the number of parameter codes
};

// The registry, filled in order; PublicFunctionCount entries are in use (0 .. 100).
extern PublicFunction PublicFunctions[PUBLIC_FUNCTION_MAX];
extern int PublicFunctionCount;
// 0 before RegisterLibraryFunctions, 1 while it runs, 2 afterwards.
extern int PublicFunctionStage;

// Enters a function under name with a parameter string of "U1" "S1" "U2" "S2" "U4" "S4" and "V".
// Returns the entry, or nullptr when the registry is full (then nothing changes). A bad parameter
// string, a name of more than 31 characters or more than 20 parameters are fatal.
PublicFunction* PublicFunction_Add(const char* name, PublicFunctionAddress function, int id, const char* parameters);
// Finds an entry by name; nullptr when absent.
PublicFunction* PublicFunction_Find(const char* name);
// Enters the six drawing functions and the three TimeSync functions (called once at start-up).
void RegisterLibraryFunctions();
// Empties the registry and returns it to stage 0 (before a new start-up).
void PublicFunction_Clear();

// ---- TimeSync: objects holding start values and a list of timed straight moves ----------------

constexpr int TIMESYNC_MAX_OBJECTS = 1500;
constexpr int TIMESYNC_MAX_COMPONENTS = 32;
constexpr uint16_t TIMESYNC_MOVE_LINE = 1;  // kind of a straight move

struct TimeSyncEntry {
    uint16_t Kind;           // TIMESYNC_MOVE_LINE
    uint16_t Duration;       // milliseconds, at least 1
    uint16_t Length;         // length of the move in value units
    int16_t Speed;           // Length * 1000 / Duration: value units per second
    uint32_t ComponentMask;  // components the move takes part in (all ones)
    int16_t* Deltas;         // the move per component
    TimeSyncEntry* Next;     // next move of the path
};

struct TimeSyncObject {
    int InUse;          // bit 0 set once created
    int TotalDuration;  // sum of the moves' durations, ms
    int TotalLength;    // sum of the moves' lengths
    int Components;     // values per point, 1 .. 32
    int MoveCount;      // number of moves
    int* StartValues;   // the values given at creation
    int* Working[2];    // two working copies of the start values
    int* BoundsMin;     // bounding box of the path relative to the start
    int* BoundsMax;
    TimeSyncEntry* Moves;  // first move, in path order
};

// The pool (never shrinks while the program runs) and the number of objects created in it.
extern TimeSyncObject TimeSyncObjects[TIMESYNC_MAX_OBJECTS];
extern int TimeSyncObjectCount;

// Creates an object of n components with the n start values that follow (ints). A pool that is
// full, or n outside 1 .. 32, is fatal.
TimeSyncObject* TimeSync_CreateObject(int n, ...);
// Adds a straight move of duration ms with the object's n deltas (ints) after move number
// position (0: as the first move). A duration whose low 16 bits are 0 is fatal.
TimeSyncEntry* TimeSync_MoveLine(TimeSyncObject* object, int position, int duration, ...);
// A zero-filled block of bytes; fatal when memory runs out.
void* TimeSync_AllocateValues(int bytes);
// A zeroed move with its mask all ones, linked into the object's list after move number position.
TimeSyncEntry* TimeSync_GetNewEntry(TimeSyncObject* object, int position);
// Recomputes the object's bounding box from its moves.
void TimeSync_UpdateBounds(TimeSyncObject* object);
// Releases every object and its moves and empties the pool.
void TimeSync_FreeAll();

// Frees every object and empties the function registry: the state above at program start.
void ResetTimeSync();

}  // namespace brix
