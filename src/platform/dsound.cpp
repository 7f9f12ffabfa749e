// dsound.cpp -- DirectSound device objects and buffers over the platform's sound sinks.
//
// A secondary buffer is a looping ring read at its play cursor; the write cursor runs a little
// ahead. With SDL, the audio device's thread pulls the bytes as it consumes them, and Lock hands
// out a staging copy that Unlock writes back under the buffer's lock, so that thread never reads
// bytes while the program writes them. Headless, the play cursor is a function of the virtual
// clock (rate x elapsed ms / 1000 frames since Play): nothing runs per millisecond, and what the
// cursor passed over is recorded, in order, whenever the buffer is next touched (every call
// catches up first), so Lock can hand out the ring itself.
#include "platform/audio_sink.h"
#include "platform/dsound.h"
#include "platform/headless_clock.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Implements DirectSound for a game: DirectSoundCreate picks a device and makes a SoundObject,
// which creates and owns the SoundBuffers. A secondary buffer's Play opens a sink that draws
// through Pull on SDL, or starts a frame count that CatchUp turns into cursor movement when
// headless. SetCooperativeLevel must come before CreateSoundBuffer. Locks are taken in the order
// object, LiveLock, buffer, and a buffer leaves both lists before it is destroyed. The primary
// buffer only carries the output format and a playing note; it never opens a sink.
class SoundObject;

// Headless devices and SDL devices beyond the default one get these made-up identifiers.
GUID DeviceGuid(int device)
{
    // The device number sits in the second field, so DirectSoundCreate can find the device by
    // rebuilding each GUID and comparing.
    GUID guid{0x7A657068, static_cast<uint16_t>(device), 0x5344, {'Z', 'e', 'p', 'h', 'y', 'r', 'i', 'n'}};
    return guid;
}

bool SameGuid(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// The default device counts as number 0. Two named SDL devices therefore give 3, with numbers 0 to
// 2, and 0 means there is no sound at all.
int DirectSoundDevices()
{
    if (CurrentBackend == PLATFORM_HEADLESS)
        return HeadlessDirectSoundDeviceCount();
    return AudioSinksAvailable() ? 1 + AudioSinkDeviceCount() : 0;
}

HRESULT Fault(HeadlessDsStep step)
{
    return CurrentBackend == PLATFORM_HEADLESS ? HeadlessDirectSoundFault(step) : DS_OK;
}

// Derived fields must agree with the basic ones: 22050 Hz, stereo, 8 bits needs a block align of 2
// and 44100 bytes per second. Later divisions by nBlockAlign rely on this check, as it rules out
// zero.
bool ValidPcm(const WAVEFORMATEX* f)
{
    return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
           (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) &&
           f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8 && f->nSamplesPerSec >= 100 &&
           f->nSamplesPerSec <= 200000 && f->nAvgBytesPerSec == f->nSamplesPerSec * f->nBlockAlign;
}

class SoundBuffer final : public IDirectSoundBuffer {
public:
    SoundBuffer(SoundObject* owner, bool primary, DWORD flags, DWORD size, const WAVEFORMATEX& format)
        : owner(owner), primary(primary), flags(flags), size(size), ring(size, 0), format(format),
          headless(CurrentBackend == PLATFORM_HEADLESS)
    {
    }

    HRESULT GetCaps(DSBCAPS* caps) override
    {
        if (!caps)
            return DSERR_INVALIDPARAM;
        caps->dwFlags = flags;
        caps->dwBufferBytes = size;
        caps->dwUnlockTransferRate = 0;
        caps->dwPlayCpuOverhead = 0;
        return DS_OK;
    }

    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override
    {
        std::lock_guard<std::mutex> held(lock);
        CatchUp();
        // A stopped buffer reports both cursors at the same place. While playing, a lead of 1024
        // in a 4096-byte ring with play at 3584 puts the write cursor at (3584 + 1024) % 4096 =
        // 512.
        const DWORD lead = playing ? AudioSinkLead(format) % size : 0;
        if (playCursor)
            *playCursor = play;
        if (writeCursor)
            *writeCursor = (play + lead) % size;
        return DS_OK;
    }

    HRESULT GetFormat(WAVEFORMATEX* out, DWORD bytes, DWORD* written) override
    {
        if (!out || bytes < sizeof(WAVEFORMATEX))
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> held(lock);
        *out = format;
        if (written)
            *written = sizeof(WAVEFORMATEX);
        return DS_OK;
    }

    HRESULT GetStatus(DWORD* status) override
    {
        if (!status)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> held(lock);
        // Must run before the flags are read: a one-shot buffer whose end has passed on the
        // virtual clock is only marked stopped here.
        CatchUp();
        *status = (playing ? DSBSTATUS_PLAYING : 0) | (playing && looping ? DSBSTATUS_LOOPING : 0) |
                  (lost ? DSBSTATUS_BUFFERLOST : 0);
        return DS_OK;
    }

    HRESULT Lock(DWORD offset, DWORD bytes, void** region1, DWORD* bytes1, void** region2, DWORD* bytes2,
                 DWORD lockFlags) override
    {
        if (!region1 || !bytes1)
            return DSERR_INVALIDPARAM;
        if (primary)
            return DSERR_PRIOLEVELNEEDED;
        std::lock_guard<std::mutex> held(lock);
        CatchUp();
        if (lost)
            return DSERR_BUFFERLOST;
        if (headless && HeadlessTakeLockFault())
            return DSERR_INVALIDCALL;
        // One lock at a time, since lockOffset and staging describe a single range.
        if (locked)
            return DSERR_INVALIDCALL;
        // The caller's offset is ignored with this flag, and the range starts at the write cursor
        // instead.
        if (lockFlags & DSBLOCK_FROMWRITECURSOR)
            offset = (play + (playing ? AudioSinkLead(format) : 0)) % size;
        if (lockFlags & DSBLOCK_ENTIREBUFFER)
            bytes = size;
        if (offset >= size || bytes == 0 || bytes > size)
            return DSERR_INVALIDPARAM;
        // A range that runs past the end is split in two. With size 4096, offset 4000 and 200
        // bytes, the first region has 96 bytes and the second has 104 from the ring's start.
        const DWORD first = std::min(bytes, size - offset);
        locked = true;
        lockOffset = offset;
        if (headless) {
            *region1 = ring.data() + offset;
            if (region2)
                *region2 = bytes > first ? ring.data() : nullptr;
        } else {
            staging.resize(bytes);
            // The staging area starts as a copy of the ring, so bytes the program leaves alone
            // keep their sound when Unlock writes the range back.
            std::memcpy(staging.data(), ring.data() + offset, first);
            std::memcpy(staging.data() + first, ring.data(), bytes - first);
            *region1 = staging.data();
            if (region2)
                *region2 = bytes > first ? staging.data() + first : nullptr;
        }
        *bytes1 = first;
        if (bytes2)
            *bytes2 = bytes - first;
        return DS_OK;
    }

    HRESULT Play(DWORD, DWORD, DWORD playFlags) override
    {
        const HRESULT fault = Fault(primary ? DS_STEP_PLAY_PRIMARY : DS_STEP_PLAY_SECONDARY);
        if (fault != DS_OK)
            return fault;
        if (primary) {
            HeadlessDsNote([](HeadlessDsRecord& r) { r.primaryPlaying = true; });
            return DS_OK;
        }
        bool needSink;
        {
            std::lock_guard<std::mutex> held(lock);
            CatchUp();
            if (lost)
                return DSERR_BUFFERLOST;
            if (headless) {
                // Only a stopped buffer restarts its count. Rebasing on a repeated Play would drop
                // the fraction of a frame already elapsed.
                if (!playing)
                    Rebase();
                playing = true;
                looping = (playFlags & DSBPLAY_LOOPING) != 0;
                return DS_OK;
            }
            // The choice is made under the lock, but the sink is opened after releasing it: once
            // open, the audio thread can call Pull, which takes this same lock.
            needSink = sink == 0;
        }
        int opened = 0;
        if (needSink) {
            opened = AudioSinkOpen(format, DeviceOf(), Pull, this);
            if (!opened)
                return DSERR_GENERIC;
        }
        std::lock_guard<std::mutex> held(lock);
        if (opened)
            sink = opened;
        // A newly opened sink may already have pulled; until this flag is set, Pull gives it zero
        // bytes.
        playing = true;
        looping = (playFlags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }

    HRESULT SetCurrentPosition(DWORD playCursor) override
    {
        std::lock_guard<std::mutex> held(lock);
        CatchUp();
        if (playCursor >= size)
            return DSERR_INVALIDPARAM;
        // Rounds down to a whole frame so that channels and sample bytes stay in step: with 4-byte
        // frames, 1003 becomes 1000.
        play = playCursor - playCursor % format.nBlockAlign;
        // Frames counted so far belong to the old position, so counting starts again from the new
        // one.
        Rebase();
        return DS_OK;
    }

    HRESULT SetFormat(const WAVEFORMATEX* wanted) override;

    HRESULT Stop() override
    {
        if (primary) {
            HeadlessDsNote([](HeadlessDsRecord& r) { r.primaryPlaying = false; });
            return DS_OK;
        }
        std::lock_guard<std::mutex> held(lock);
        CatchUp();
        // The sink stays open and goes on pulling zeros, so the next Play can reuse it without
        // opening the device again.
        playing = false;
        return DS_OK;
    }

    HRESULT Unlock(void* region1, DWORD bytes1, void* region2, DWORD bytes2) override
    {
        std::lock_guard<std::mutex> held(lock);
        if (!locked)
            return DSERR_INVALIDPARAM;
        locked = false;
        if (headless) {
            if (region1 != ring.data() + lockOffset)
                return DSERR_INVALIDPARAM;
            // Only the first Unlock that returns data sets firstWritten; CatchUp uses it to find
            // where the recording begins.
            if (!everWritten && bytes1 > 0) {
                everWritten = true;
                firstWritten = lockOffset;
            }
            return DS_OK;
        }
        if (region1 != staging.data())
            return DSERR_INVALIDPARAM;
        const DWORD first = std::min<DWORD>(bytes1, size - lockOffset);
        std::memcpy(ring.data() + lockOffset, staging.data(), first);
        if (region2 && bytes2)
            std::memcpy(ring.data(), staging.data() + first, std::min<DWORD>(bytes2, size));
        return DS_OK;
    }

    HRESULT Restore() override
    {
        std::lock_guard<std::mutex> held(lock);
        // The ring's contents are kept, but playback does not resume: Lose cleared playing, so the
        // program must call Play again.
        lost = false;
        return DS_OK;
    }

    ULONG Release() override;

    // The headless fault of a lost buffer.
    void Lose()
    {
        std::lock_guard<std::mutex> held(lock);
        // Comes before lost is set, because CatchUp does nothing on a lost buffer and the sound
        // played up to this moment would miss the recording.
        CatchUp();
        lost = true;
        playing = false;
    }

    // Records what the play cursor has passed over by now (headless).
    void CatchUpNow()
    {
        std::lock_guard<std::mutex> held(lock);
        CatchUp();
    }

    // Frees the buffer: its sink stops first.
    void Destroy()
    {
        CatchUpNow();
        // Pull uses this object, so the sink must be closed before the delete. The buffer's lock
        // is not held here, as a pull in progress needs it in order to finish.
        if (sink)
            AudioSinkClose(sink);
        HeadlessDsNote([this](HeadlessDsRecord& r) {
            --r.liveBuffers;
            if (primary)
                r.primaryPlaying = false;
        });
        delete this;
    }

    SoundObject* const owner;
    const bool primary;

private:
    int DeviceOf() const;

    // Headless: the virtual time and play cursor the frame count runs from.
    void Rebase()
    {
        baseMs = HeadlessNow();
        framesSinceBase = 0;
    }

    // Headless, under the lock: moves the play cursor to where the virtual clock has it, recording
    // the bytes it passes over.
    void CatchUp()
    {
        if (!headless || !playing || lost)
            return;
        const DWORD now = HeadlessNow();
        // The signed difference shows a clock that was set back: now 5 against base 100 gives -95,
        // so counting restarts with nothing due. It also holds when the 32-bit clock wraps.
        if (static_cast<int32_t>(now - baseMs) < 0)
            Rebase();
        // Counts from the base rather than adding up steps, so rounding does not build up. At
        // 22050 Hz, 1 ms gives 22 frames and 20 ms gives 441, where twenty steps of 22 would give
        // only 440.
        const uint64_t due = static_cast<uint64_t>(now - baseMs) * format.nSamplesPerSec / 1000;
        uint64_t bytes = (due - framesSinceBase) * format.nBlockAlign;
        framesSinceBase = due;
        // Without a recording no bytes need visiting, so the cursor jumps straight to its place. A
        // one-shot buffer that has used up its remaining size - play bytes stops at 0.
        if (!HeadlessRecording()) {
            if (!looping && bytes >= size - play) {
                play = 0;
                playing = false;
                return;
            }
            play = static_cast<DWORD>((play + bytes) % size);
            return;
        }
        // While recording, the span is walked in pieces that end at the ring's end, so a long gap
        // between calls records each loop in order.
        while (bytes > 0 && playing) {
            DWORD n = static_cast<DWORD>(std::min<uint64_t>(bytes, size - play));
            if (!reachedWritten) {
                // Distance the cursor still has to travel to the first written byte, wrapping if
                // needed: size 4000, firstWritten 1000 and play 3000 give 2000. With nothing
                // written yet, a whole ring is skipped at a time.
                const DWORD before = everWritten ? (firstWritten + size - play) % size : size;
                if (before > 0) {
                    n = std::min(n, before);
                    bytes -= n;
                    play = (play + n) % size;
                    // At least one byte was passed, so a cursor at 0 can only mean that the end
                    // was reached.
                    if (play == 0 && !looping)
                        playing = false;
                    continue;
                }
                // Never cleared again: from here on everything the cursor passes is recorded,
                // including after a cursor change or a new Play.
                reachedWritten = true;
            }
            HeadlessRecordPlayed(ring.data() + play, n);
            bytes -= n;
            play = (play + n) % size;
            if (play == 0 && !looping)
                playing = false;
        }
    }

    // Runs on the sink's thread with the buffer's lock held, so a cursor read or an Unlock sees
    // the state before or after a whole pull. It advances play itself, which is why CatchUp leaves
    // SDL buffers alone.
    static void Pull(void* context, uint8_t* out, uint32_t bytes)
    {
        auto* b = static_cast<SoundBuffer*>(context);
        std::lock_guard<std::mutex> held(b->lock);
        uint32_t done = 0;
        // Each pass copies up to the ring's end, so one request can span several loops of a short
        // buffer. A one-shot buffer clears playing at the end, which ends the loop.
        while (done < bytes && b->playing && !b->lost) {
            const uint32_t n = std::min<uint32_t>(bytes - done, b->size - b->play);
            std::memcpy(out + done, b->ring.data() + b->play, n);
            done += n;
            b->play = (b->play + n) % b->size;
            if (b->play == 0 && !b->looping)
                b->playing = false;
        }
        // Every requested byte must be filled, so whatever the ring did not supply is zeroed; for
        // a stopped or lost buffer that is the whole request.
        std::memset(out + done, 0, bytes - done);
    }

    const DWORD flags;
    const DWORD size;           // bytes
    std::mutex lock;            // guards everything below
    std::vector<uint8_t> ring;  // the buffer's bytes
    WAVEFORMATEX format;
    DWORD play = 0;             // play cursor, bytes
    // Headless recording: the buffer's bytes before the program's first write are the device's
    // own start-up silence, not sound the program played, so the recording begins where the play
    // cursor first meets written data.
    bool everWritten = false;   // an Unlock has handed data back
    DWORD firstWritten = 0;     // where that first data began, bytes
    bool reachedWritten = false;  // the play cursor has met it
    bool playing = false;
    bool looping = false;
    bool lost = false;
    int sink = 0;               // the sink pulling from the ring, 0 before the first Play
    bool locked = false;
    DWORD lockOffset = 0;
    std::vector<uint8_t> staging;  // SDL: the locked range, handed out by Lock
    const bool headless;        // the play cursor follows the virtual clock
    DWORD baseMs = 0;           // headless: virtual time of the last Play or cursor change
    uint64_t framesSinceBase = 0;  // headless: frames played since baseMs
};

// Secondary buffers alive, so that a test can lose them all.
std::mutex LiveLock;
std::vector<SoundBuffer*> LiveSecondaries;

class SoundObject final : public IDirectSound {
public:
    explicit SoundObject(int device) : device(device)
    {
        HeadlessDsNote([](HeadlessDsRecord& r) { ++r.liveObjects; });
    }

    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer) override
    {
        if (!desc || !out)
            return DSERR_INVALIDPARAM;
        if (outer)
            return DSERR_NOAGGREGATION;
        *out = nullptr;
        const bool isPrimary = (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0;
        const HRESULT fault = Fault(isPrimary ? DS_STEP_CREATE_PRIMARY : DS_STEP_CREATE_SECONDARY);
        if (fault != DS_OK)
            return fault;
        std::lock_guard<std::mutex> held(lock);
        // Level 0 means SetCooperativeLevel has not succeeded yet.
        if (level == 0)
            return DSERR_PRIOLEVELNEEDED;
        SoundBuffer* buffer;
        if (isPrimary) {
            // The caller may not choose a size or format for the primary buffer. It gets a tenth
            // of a second of the current output format, 4410 bytes for the initial one.
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat)
                return DSERR_INVALIDPARAM;
            buffer = new SoundBuffer(this, true, desc->dwFlags, primaryFormat.nAvgBytesPerSec / 10, primaryFormat);
        } else {
            if (!ValidPcm(desc->lpwfxFormat))
                return DSERR_BADFORMAT;
            const DWORD align = desc->lpwfxFormat->nBlockAlign;
            // Drops a trailing partial frame, so the cursor wraps on a frame boundary: 10003 bytes
            // of 4-byte frames become 10000.
            const DWORD bytes = desc->dwBufferBytes - desc->dwBufferBytes % align;
            // The upper limit also keeps sums of two ring positions within a DWORD.
            if (bytes < 4 || bytes > 0x0FFFFFFF)
                return DSERR_INVALIDPARAM;
            buffer = new SoundBuffer(this, false, desc->dwFlags, bytes, *desc->lpwfxFormat);
            std::lock_guard<std::mutex> live(LiveLock);
            LiveSecondaries.push_back(buffer);
        }
        buffers.push_back(buffer);
        HeadlessDsNote([](HeadlessDsRecord& r) { ++r.liveBuffers; });
        *out = buffer;
        return DS_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD wanted) override
    {
        const HRESULT fault = Fault(DS_STEP_COOPERATIVE_LEVEL);
        if (fault != DS_OK)
            return fault;
        if (wanted < DSSCL_NORMAL || wanted > DSSCL_WRITEPRIMARY)
            return DSERR_INVALIDPARAM;
        {
            std::lock_guard<std::mutex> held(lock);
            level = wanted;
        }
        HeadlessDsNote([window, wanted](HeadlessDsRecord& r) {
            r.lastWindow = window;
            r.lastCooperativeLevel = wanted;
        });
        return DS_OK;
    }

    // There is no reference count: a single call destroys the object along with the buffers it
    // still owns, so pointers to those buffers become invalid too.
    ULONG Release() override
    {
        std::vector<SoundBuffer*> owned;
        {
            std::lock_guard<std::mutex> held(lock);
            // The list is emptied first because Forget takes this lock and erases from buffers,
            // which must not change while it is being walked.
            owned.swap(buffers);
        }
        for (SoundBuffer* b : owned)
            Forget(b);
        HeadlessDsNote([](HeadlessDsRecord& r) { --r.liveObjects; });
        delete this;
        return 0;
    }

    // Drops a buffer the program released, or that goes with the object.
    void Forget(SoundBuffer* b)
    {
        {
            std::lock_guard<std::mutex> held(lock);
            std::erase(buffers, b);
        }
        {
            // Waits for a test helper that is walking the live list, so the buffer cannot be freed
            // while it is being used there.
            std::lock_guard<std::mutex> live(LiveLock);
            std::erase(LiveSecondaries, b);
        }
        // Called with both locks released, since Destroy may wait for the audio thread to finish
        // its pull.
        b->Destroy();
    }

    HRESULT SetPrimaryFormat(const WAVEFORMATEX* wanted)
    {
        const HRESULT fault = Fault(DS_STEP_SET_FORMAT);
        if (fault != DS_OK)
            return fault;
        if (!wanted)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> held(lock);
        // Needs at least the priority level, as in DirectSound; the normal level allows sound but
        // no change of the output format.
        if (level < DSSCL_PRIORITY)
            return DSERR_PRIOLEVELNEEDED;
        if (!ValidPcm(wanted))
            return DSERR_BADFORMAT;
        primaryFormat = *wanted;
        const WAVEFORMATEX set = *wanted;
        HeadlessDsNote([set](HeadlessDsRecord& r) {
            r.primaryFormatSet = true;
            r.lastPrimaryFormat = set;
        });
        return DS_OK;
    }

    const int device;  // 0 = the default device

private:
    std::mutex lock;  // guards level, buffers and primaryFormat
    DWORD level = 0;
    std::vector<SoundBuffer*> buffers;
    // The device's output format until a SetFormat: 22050 Hz, 8 bits, stereo.
    WAVEFORMATEX primaryFormat{WAVE_FORMAT_PCM, 2, 22050, 44100, 2, 8, 0};
};

HRESULT SoundBuffer::SetFormat(const WAVEFORMATEX* wanted)
{
    if (!primary)
        return DSERR_INVALIDCALL;
    const HRESULT result = owner->SetPrimaryFormat(wanted);
    // Success means the owner has checked wanted, so it is neither null nor malformed. The ring
    // keeps the size it was created with.
    if (result == DS_OK) {
        std::lock_guard<std::mutex> held(lock);
        format = *wanted;
    }
    return result;
}

ULONG SoundBuffer::Release()
{
    // This buffer is deleted when the call returns, so nothing here may touch its members
    // afterwards.
    owner->Forget(this);
    return 0;
}

// Defined after SoundObject because the class above knows it only by a forward declaration.
int SoundBuffer::DeviceOf() const
{
    return owner->device;
}

}  // namespace

HRESULT DirectSoundCreate(const GUID* guid, IDirectSound** object, void* outer)
{
    if (!object)
        return DSERR_INVALIDPARAM;
    *object = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    const HRESULT fault = Fault(DS_STEP_CREATE);
    if (fault != DS_OK)
        return fault;
    const int devices = DirectSoundDevices();
    if (devices < 1)
        return DSERR_NODRIVER;
    int device = 0;
    if (guid) {
        device = -1;
        // Starts at 1 because the default device is chosen by a null GUID. An unknown GUID leaves
        // device at -1 and is refused.
        for (int i = 1; i < devices; ++i)
            if (SameGuid(*guid, DeviceGuid(i)))
                device = i;
        if (device < 0)
            return DSERR_NODRIVER;
    }
    const GUID named = guid ? *guid : GUID{};
    HeadlessDsNote([guid, named](HeadlessDsRecord& r) {
        r.lastCreateHadGuid = guid != nullptr;
        r.lastCreateGuid = named;
    });
    *object = new SoundObject(device);
    return DS_OK;
}

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, void* context)
{
    if (!callback)
        return DSERR_INVALIDPARAM;
    const int devices = DirectSoundDevices();
    for (int i = 0; i < devices; ++i) {
        char description[256];
        if (i == 0)
            std::snprintf(description, sizeof description, "Primary Sound Driver");
        else if (CurrentBackend == PLATFORM_HEADLESS)
            std::snprintf(description, sizeof description, i == 1 ? "Headless Sound Device" : "Headless Sound Device %d", i);
        else
            std::snprintf(description, sizeof description, "%s", AudioSinkDeviceName(i));
        // Lives only for this pass of the loop, so a callback that wants the GUID later has to
        // copy it. The default device is reported with a null GUID.
        GUID guid = DeviceGuid(i);
        if (!callback(i == 0 ? nullptr : &guid, description, i == 0 ? "" : "zephyrine", context))
            break;
    }
    return DS_OK;
}

void HeadlessCatchUpSoundBuffers()
{
    // Held for the whole walk, so no buffer can leave the list and be freed meanwhile. Each
    // buffer's own lock is taken inside it.
    std::lock_guard<std::mutex> live(LiveLock);
    for (SoundBuffer* b : LiveSecondaries)
        b->CatchUpNow();
}

void HeadlessLoseSoundBuffers()
{
    std::lock_guard<std::mutex> live(LiveLock);
    for (SoundBuffer* b : LiveSecondaries)
        b->Lose();
}
