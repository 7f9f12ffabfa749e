// timesync.cpp -- the scripting registry (PublicFunctions) and TimeSync's move paths.
#include "toolkit/timesync.h"

#include "core/framework.h"
#include "display/primitives.h"
#include "display/surface.h"
#include "brix/initial_values.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace brix {

// Keeps two fixed tables: functions a script can look up by name, and objects holding start values
// plus a linked path of timed moves. Registration enters the library's functions, among them the
// ones below that create objects and add moves. Creating an object claims a pool slot and its
// value blocks; each straight move then updates the totals and the bounding box. Bad arguments and
// exhausted memory end in FatalError, while a full registry returns nullptr.
PublicFunction PublicFunctions[PUBLIC_FUNCTION_MAX];
int PublicFunctionCount = 0;
int PublicFunctionStage = 0;

TimeSyncObject TimeSyncObjects[TIMESYNC_MAX_OBJECTS];
int TimeSyncObjectCount = 0;

namespace {
const InitialValues TimeSyncStart(PublicFunctions, PublicFunctionCount, PublicFunctionStage, TimeSyncObjects,
                                  TimeSyncObjectCount);
}  // namespace

void ResetTimeSync()
{
    // The blocks are released while the pool still holds the pointers to them; once those are
    // overwritten nothing could free them.
    TimeSync_FreeAll();
    TimeSyncStart.Restore();
}

// ---- registry ------------------------------------------------------------------------------

PublicFunction* PublicFunction_Add(const char* name, PublicFunctionAddress function, int id, const char* parameters)
{
    if (PublicFunctionCount >= PUBLIC_FUNCTION_MAX)
        return nullptr;
    if (std::strlen(name) >= PUBLIC_FUNCTION_NAME_BYTES)
        FatalError("PublicFunction_Add: Name too long");

    // Read the whole string before anything is entered, so a refused string leaves no trace.
    uint8_t codes[PUBLIC_FUNCTION_MAX_PARAMS];
    int count = 0;
    for (const char* p = parameters; *p;) {
        uint8_t code;
        if (*p == 'V') {
            code = PARAM_VARIABLE;
            p += 1;
        } else if (*p == 'U' || *p == 'S') {
            // The sign adds 1 to the even code of the size: "U2" gives 2 + 0 = 2 and "S2" gives 2
            // + 1 = 3. A letter at the very end of the string has the terminating zero as p[1] and
            // lands in the default case.
            const int sign = *p == 'S' ? 1 : 0;
            switch (p[1]) {
            case '1': code = uint8_t(0 + sign); break;
            case '2': code = uint8_t(2 + sign); break;
            case '4': code = uint8_t(4 + sign); break;
            default: FatalError("PublicFunction_Add: Bad parameter type");
            }
            p += 2;
        } else {
            FatalError("PublicFunction_Add: Bad parameter type");
        }
        if (count == PUBLIC_FUNCTION_MAX_PARAMS)
            FatalError("PublicFunction_Add: Too many parameters");
        codes[count++] = code;
    }

    PublicFunction* entry = &PublicFunctions[PublicFunctionCount++];
    // Codes past the last parameter stay 0, which is also PARAM_U1, so only ArgumentBytes / 4
    // tells how many are real.
    std::memset(entry, 0, sizeof *entry);
    entry->Stage = PublicFunctionStage;
    entry->Id = id;
    entry->Function = function;
    std::memcpy(entry->ParameterCodes, codes, size_t(count));
    std::strcpy(entry->Name, name);
    // A code counts four bytes whatever its size, and so does V: "S4S4V" gives 12.
    entry->ArgumentBytes = 4 * count;
    return entry;
}

// Searches in order of entry. Adding does not look for duplicates, so the earlier of two equal
// names is the one found.
PublicFunction* PublicFunction_Find(const char* name)
{
    for (int i = 0; i < PublicFunctionCount; ++i)
        if (std::strcmp(PublicFunctions[i].Name, name) == 0)
            return &PublicFunctions[i];
    return nullptr;
}

void PublicFunction_Clear()
{
    std::memset(PublicFunctions, 0, sizeof PublicFunctions);
    PublicFunctionCount = 0;
    PublicFunctionStage = 0;
}

// Accepts any function signature, variadic ones included. The result must be cast back to the real
// type before a call, as calling through the wrong type is undefined.
template <typename F>
static PublicFunctionAddress AsAddress(F* function)
{
    return reinterpret_cast<PublicFunctionAddress>(function);
}

void RegisterLibraryFunctions()
{
    PublicFunctionStage = 1;
    PublicFunction_Add("Plot", AsAddress(&Plot), 0, "S4S4S4");
    PublicFunction_Add("Box", AsAddress(&Box), 1, "S4S4S4S4S4");
    PublicFunction_Add("BoxGradient", AsAddress(&BoxGradient), 2, "S4S4S4S4S4S4S4S4");
    PublicFunction_Add("Rect", AsAddress(&Rect), 3, "S4S4S4S4S4");
    PublicFunction_Add("Line", AsAddress(&Line), 4, "S4S4S4S4S4");
    PublicFunction_Add("GetRgb", AsAddress(&GetRgb), 5, "S4S4S4");
    PublicFunction_Add("TimeSync_CreateObject", AsAddress(&TimeSync_CreateObject), 99, "S4V");
    PublicFunction_Add("TimeSync_MoveLine", AsAddress(&TimeSync_MoveLine), 99, "S4S4V");
    // Curves were planned; a curve move is stored as the straight move between its ends.
    PublicFunction_Add("TimeSync_MoveCurve", AsAddress(&TimeSync_MoveLine), 99, "S4S4V");
    PublicFunctionStage = 2;
}

// ---- TimeSync --------------------------------------------------------------------------------

void* TimeSync_AllocateValues(int bytes)
{
    // calloc may return null for zero bytes, so at least one is requested and a null means that
    // memory ran out.
    void* block = std::calloc(1, size_t(bytes > 0 ? bytes : 1));
    if (!block)
        FatalError("TimeSync_AllocateValues: OutOfMemory");
    return block;
}

TimeSyncObject* TimeSync_CreateObject(int n, ...)
{
    if (TimeSyncObjectCount >= TIMESYNC_MAX_OBJECTS)
        FatalError("TimeSync_CreateObject: Unable to create more objects");
    // The upper limit matches the fixed array of running sums and the 32-bit component mask in
    // TimeSync_UpdateBounds.
    if (n < 1 || n > TIMESYNC_MAX_COMPONENTS)
        FatalError("TimeSync_CreateObject: Bad number of components (%d)", n);
    TimeSyncObject* object = nullptr;
    for (TimeSyncObject& slot : TimeSyncObjects)
        if (!(slot.InUse & 1)) {
            object = &slot;
            break;
        }
    if (!object)
        FatalError("TimeSync_CreateObject: No free entry found (BUG LIB ?)");

    std::memset(object, 0, sizeof *object);
    const int bytes = n * int(sizeof(int));
    object->StartValues = static_cast<int*>(TimeSync_AllocateValues(bytes));
    object->Working[0] = static_cast<int*>(TimeSync_AllocateValues(bytes));
    object->Working[1] = static_cast<int*>(TimeSync_AllocateValues(bytes));
    object->BoundsMin = static_cast<int*>(TimeSync_AllocateValues(bytes));
    object->BoundsMax = static_cast<int*>(TimeSync_AllocateValues(bytes));
    object->Components = n;
    object->InUse = 1;

    va_list values;
    va_start(values, n);
    for (int i = 0; i < n; ++i) {
        const int s = va_arg(values, int);
        object->StartValues[i] = s;
        object->Working[0][i] = s;
        object->Working[1][i] = s;
    }
    va_end(values);
    ++TimeSyncObjectCount;
    return object;
}

TimeSyncEntry* TimeSync_GetNewEntry(TimeSyncObject* object, int position)
{
    TimeSyncEntry* entry = static_cast<TimeSyncEntry*>(std::calloc(1, sizeof(TimeSyncEntry)));
    if (!entry)
        FatalError("TimeSync_GetNewEntry: OutOfMemory");
    entry->ComponentMask = 0xFFFFFFFFu;
    if (position == 0 || !object->Moves) {
        entry->Next = object->Moves;
        object->Moves = entry;
        return entry;
    }
    TimeSyncEntry* at = object->Moves;
    // Follows at most position links from the first move and stops at the last, so a position
    // beyond the end appends.
    for (int steps = 0; at->Next && steps < position; ++steps)
        at = at->Next;
    entry->Next = at->Next;
    at->Next = entry;
    return entry;
}

// Length of a move: the Euclidean length over its first three components.
static double MoveLength(const TimeSyncObject* object, const TimeSyncEntry* entry)
{
    // Further components count in the bounds but add nothing to the length. Deltas 3, 4 and 0 give
    // 5.
    const int n = object->Components < 3 ? object->Components : 3;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += double(entry->Deltas[i]) * double(entry->Deltas[i]);
    return std::sqrt(sum);
}

TimeSyncEntry* TimeSync_MoveLine(TimeSyncObject* object, int position, int duration, ...)
{
    // A zero duration would make the move's speed a division by zero.
    if ((duration & 0xFFFF) == 0)
        FatalError("TimeSync_MoveLine: Null duration");
    TimeSyncEntry* entry = TimeSync_GetNewEntry(object, position);
    entry->Kind = TIMESYNC_MOVE_LINE;
    // Only the low 16 bits are kept: 65537 is stored as 1, and 65536 was refused above because it
    // would become 0.
    entry->Duration = uint16_t(duration);

    const int n = object->Components;
    entry->Deltas = static_cast<int16_t*>(TimeSync_AllocateValues(n * int(sizeof(int16_t))));
    va_list deltas;
    va_start(deltas, duration);
    for (int i = 0; i < n; ++i)
        entry->Deltas[i] = int16_t(va_arg(deltas, int));
    va_end(deltas);

    // The fraction is dropped: deltas 1 and 1 give 1.41, stored as 1. Even three deltas of -32768
    // give 56755, which fits in 16 bits.
    entry->Length = uint16_t(int(MoveLength(object, entry)));
    // Multiplying before dividing keeps the precision: length 5 over 250 ms gives 5000 / 250 = 20.
    entry->Speed = int16_t(int(entry->Length) * 1000 / int(entry->Duration));

    object->TotalDuration += entry->Duration;
    object->TotalLength += entry->Length;
    object->MoveCount += 1;
    // Comes last because it reads the deltas and returns early while the total duration is 0.
    TimeSync_UpdateBounds(object);
    return entry;
}

// Walks the whole path anew, because a move inserted in the middle shifts the positions after it.
// Deltas 10 and then -30 in one component pass through 10 and -20, giving bounds of -20 and 10.
void TimeSync_UpdateBounds(TimeSyncObject* object)
{
    const int n = object->Components;
    for (int i = 0; i < n; ++i) {
        object->BoundsMin[i] = 0;
        object->BoundsMax[i] = 0;
    }
    if (object->TotalDuration == 0)
        return;
    int running[TIMESYNC_MAX_COMPONENTS] = {};
    for (const TimeSyncEntry* move = object->Moves; move; move = move->Next)
        for (int i = 0; i < n; ++i) {
            if (!(move->ComponentMask & (1u << i)))
                continue;
            running[i] += move->Deltas[i];
            if (running[i] < object->BoundsMin[i])
                object->BoundsMin[i] = running[i];
            if (running[i] > object->BoundsMax[i])
                object->BoundsMax[i] = running[i];
        }
}

void TimeSync_FreeAll()
{
    for (TimeSyncObject& object : TimeSyncObjects) {
        if (!(object.InUse & 1))
            continue;
        for (TimeSyncEntry* move = object.Moves; move;) {
            TimeSyncEntry* next = move->Next;
            std::free(move->Deltas);
            std::free(move);
            move = next;
        }
        std::free(object.StartValues);
        std::free(object.Working[0]);
        std::free(object.Working[1]);
        std::free(object.BoundsMin);
        std::free(object.BoundsMax);
        // Clears the InUse bit and the freed pointers, so a second call skips the slot.
        std::memset(&object, 0, sizeof object);
    }
    TimeSyncObjectCount = 0;
}

}  // namespace brix
