// dsound.cpp -- DirectSound device objects and buffers over the backend's audio record.
//
// A secondary buffer is a looping ring read at its play cursor; the write cursor runs a little
// ahead. The backend moves the play cursor: a sink pulling the ring on the device's thread, or
// the clock, caught up whenever the buffer is next touched (every call catches up first). Either
// way the cursor passes over the ring in one place (Advance), and Lock hands out a staging copy
// that Unlock writes back under the buffer's lock, so a puller never reads bytes while the
// program writes them. The buffer also knows which bytes were written since the cursor last
// passed them, so that a cursor meeting old sound (a program late with its data) is told.
#include "platform/facade/audio_backend.h"
#include "platform/facade/dsound.h"
#include "platform/facade/headless_clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace brix {

namespace {

class SoundObject;

// Headless devices and SDL devices beyond the default one get these made-up identifiers.
GUID DeviceGuid(int device)
{
    GUID guid{0x7A657068, static_cast<uint16_t>(device), 0x5344, {'Z', 'e', 'p', 'h', 'y', 'r', 'i', 'n'}};
    return guid;
}

bool SameGuid(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

HRESULT Fault(HeadlessDsStep step)
{
    return CurrentAudioBackend().DirectSoundFault(step);
}

class SoundBuffer final : public IDirectSoundBuffer {
public:
    SoundBuffer(SoundObject* owner, bool primary, DWORD flags, DWORD size, const WAVEFORMATEX& format)
        : owner(owner), primary(primary), flags(flags), size(size), ring(size, 0), fresh(size, false), format(format),
          audio(CurrentAudioBackend())
    {}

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
        const DWORD lead = playing ? audio.Lead(format) % size : 0;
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
        if (audio.TakeLockFault())
            return DSERR_INVALIDCALL;
        if (locked)
            return DSERR_INVALIDCALL;
        if (lockFlags & DSBLOCK_FROMWRITECURSOR)
            offset = (play + (playing ? audio.Lead(format) : 0)) % size;
        if (lockFlags & DSBLOCK_ENTIREBUFFER)
            bytes = size;
        if (offset >= size || bytes == 0 || bytes > size)
            return DSERR_INVALIDPARAM;
        const DWORD first = std::min(bytes, size - offset);
        locked = true;
        lockOffset = offset;
        staging.resize(bytes);
        std::memcpy(staging.data(), ring.data() + offset, first);
        std::memcpy(staging.data() + first, ring.data(), bytes - first);
        *region1 = staging.data();
        if (region2)
            *region2 = bytes > first ? staging.data() + first : nullptr;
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
        {
            std::lock_guard<std::mutex> held(lock);
            CatchUp();
            if (lost)
                return DSERR_BUFFERLOST;
            if (playing) {
                looping = (playFlags & DSBPLAY_LOOPING) != 0;
                return DS_OK;
            }
        }
        // Only the thread that plays and releases the buffer touches the cursor's sink.
        if (!audio.StartCursor(cursor, format, DeviceOf(), Pull, Ready, this))
            return DSERR_GENERIC;
        std::lock_guard<std::mutex> held(lock);
        audio.RestartCursor(cursor);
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
        play = playCursor - playCursor % format.nBlockAlign;
        audio.RestartCursor(cursor);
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
        playing = false;
        return DS_OK;
    }

    HRESULT Unlock(void* region1, DWORD bytes1, void* region2, DWORD bytes2) override
    {
        std::lock_guard<std::mutex> held(lock);
        if (!locked)
            return DSERR_INVALIDPARAM;
        locked = false;
        if (region1 != staging.data())
            return DSERR_INVALIDPARAM;
        if (!everWritten && bytes1 > 0) {
            everWritten = true;
            firstWritten = lockOffset;
        }
        const DWORD first = std::min<DWORD>(bytes1, size - lockOffset);
        std::memcpy(ring.data() + lockOffset, staging.data(), first);
        std::fill_n(fresh.begin() + lockOffset, first, true);
        if (region2 && bytes2) {
            const DWORD second = std::min<DWORD>(bytes2, size);
            std::memcpy(ring.data(), staging.data() + first, second);
            std::fill_n(fresh.begin(), second, true);
        }
        return DS_OK;
    }

    HRESULT Restore() override
    {
        std::lock_guard<std::mutex> held(lock);
        lost = false;
        return DS_OK;
    }

    ULONG Release() override;

    // The headless fault of a lost buffer.
    void Lose()
    {
        std::lock_guard<std::mutex> held(lock);
        CatchUp();
        lost = true;
        playing = false;
    }

    // Moves the play cursor to where the clock has it by now.
    void CatchUpNow()
    {
        std::lock_guard<std::mutex> held(lock);
        CatchUp();
    }

    // Frees the buffer: its sink stops first.
    void Destroy()
    {
        CatchUpNow();
        if (cursor.sink)
            audio.CloseSink(cursor.sink);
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

    // Under the lock: moves the play cursor to where the clock has it.
    void CatchUp()
    {
        if (!playing || lost)
            return;
        Advance(audio.CursorDue(cursor, format), nullptr);
    }

    // Under the lock: the play cursor passes over up to bytes bytes, stopping at the ring's end
    // when not looping; they are copied to out (when given) and handed to the backend as played.
    // Returns the bytes passed.
    uint64_t Advance(uint64_t bytes, uint8_t* out)
    {
        uint64_t done = 0;
        uint64_t stale = 0;
        while (done < bytes && playing) {
            DWORD n = static_cast<DWORD>(std::min<uint64_t>(bytes - done, size - play));
            bool played = reachedWritten;
            if (!played) {
                const DWORD before = everWritten ? (firstWritten + size - play) % size : size;
                if (before > 0)
                    n = std::min(n, before);
                else
                    played = reachedWritten = true;
            }
            if (out)
                std::memcpy(out + done, ring.data() + play, n);
            if (played) {
                audio.Played(ring.data() + play, n);
                stale += static_cast<uint64_t>(std::count(fresh.begin() + play, fresh.begin() + play + n, false));
            }
            std::fill_n(fresh.begin() + play, n, false);
            done += n;
            play = (play + n) % size;
            if (play == 0 && !looping)
                playing = false;
        }
        if (stale)
            audio.PlayedUnwritten(stale);
        return done;
    }

    // Whether the play cursor can pass bytes more without running off the data written ahead of
    // it, with its write cursor still on them (so that the program finds its data ahead, not a
    // buffer's round behind). Outside written data (before the first, after a restart) it plays
    // on: there is nothing to wait for.
    static bool Ready(void* context, uint32_t bytes)
    {
        auto* b = static_cast<SoundBuffer*>(context);
        std::lock_guard<std::mutex> held(b->lock);
        if (!b->playing || b->lost || !b->fresh[b->play])
            return true;
        const uint64_t needed = static_cast<uint64_t>(bytes) + b->audio.Lead(b->format);
        if (needed > b->size)
            return true;  // never all there: waiting would not help
        for (uint64_t i = 0; i < needed; ++i)
            if (!b->fresh[(b->play + i) % b->size])
                return false;
        return true;
    }

    static void Pull(void* context, uint8_t* out, uint32_t bytes)
    {
        auto* b = static_cast<SoundBuffer*>(context);
        std::lock_guard<std::mutex> held(b->lock);
        const uint64_t done = b->lost ? 0 : b->Advance(bytes, out);
        std::memset(out + done, 0, bytes - done);
    }

    const DWORD flags;
    const DWORD size;           // bytes
    std::mutex lock;            // guards everything below
    std::vector<uint8_t> ring;  // the buffer's bytes
    std::vector<bool> fresh;    // per byte: written since the play cursor last passed it
    WAVEFORMATEX format;
    DWORD play = 0;  // play cursor, bytes
    // The buffer's bytes before the program's first write are the device's own start-up
    // silence, not sound the program played: what counts as played begins where the play cursor
    // first meets written data.
    bool everWritten = false;     // an Unlock has handed data back
    DWORD firstWritten = 0;       // where that first data began, bytes
    bool reachedWritten = false;  // the play cursor has met it
    bool playing = false;
    bool looping = false;
    bool lost = false;
    bool locked = false;
    DWORD lockOffset = 0;
    std::vector<uint8_t> staging;  // the locked range, handed out by Lock
    const AudioBackend& audio;     // moves the play cursor
    BufferCursor cursor;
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
        if (level == 0)
            return DSERR_PRIOLEVELNEEDED;
        SoundBuffer* buffer;
        if (isPrimary) {
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat)
                return DSERR_INVALIDPARAM;
            buffer = new SoundBuffer(this, true, desc->dwFlags, primaryFormat.nAvgBytesPerSec / 10, primaryFormat);
        } else {
            if (!ValidPcm(desc->lpwfxFormat))
                return DSERR_BADFORMAT;
            const DWORD align = desc->lpwfxFormat->nBlockAlign;
            const DWORD bytes = desc->dwBufferBytes - desc->dwBufferBytes % align;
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

    ULONG Release() override
    {
        std::vector<SoundBuffer*> owned;
        {
            std::lock_guard<std::mutex> held(lock);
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
            std::lock_guard<std::mutex> live(LiveLock);
            std::erase(LiveSecondaries, b);
        }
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
    if (result == DS_OK) {
        std::lock_guard<std::mutex> held(lock);
        format = *wanted;
    }
    return result;
}

ULONG SoundBuffer::Release()
{
    owner->Forget(this);
    return 0;
}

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
    const int devices = CurrentAudioBackend().DirectSoundDevices();
    if (devices < 1)
        return DSERR_NODRIVER;
    int device = 0;
    if (guid) {
        device = -1;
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
    const AudioBackend& audio = CurrentAudioBackend();
    const int devices = audio.DirectSoundDevices();
    for (int i = 0; i < devices; ++i) {
        char description[256];
        if (i == 0)
            std::snprintf(description, sizeof description, "Primary Sound Driver");
        else
            audio.DirectSoundDescription(i, description, sizeof description);
        GUID guid = DeviceGuid(i);
        if (!callback(i == 0 ? nullptr : &guid, description, i == 0 ? "" : "zephyrine", context))
            break;
    }
    return DS_OK;
}

std::vector<uint8_t> HeadlessTakePlayedAudio()
{
    // With the clock in lockstep nothing else runs now: the buffers can be brought up to date.
    if (!HeadlessFreeRunning()) {
        std::lock_guard<std::mutex> live(LiveLock);
        for (SoundBuffer* b : LiveSecondaries)
            b->CatchUpNow();
    }
    return HeadlessTakeRecording();
}

void HeadlessLoseSoundBuffers()
{
    std::lock_guard<std::mutex> live(LiveLock);
    for (SoundBuffer* b : LiveSecondaries)
        b->Lose();
}

}  // namespace brix
