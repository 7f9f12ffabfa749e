// waveout.cpp -- wave-output devices over the backend's sound sinks: queued blocks played in
// order, a WOM_DONE to the callback routine for each finished block.
#include "platform/facade/audio_backend.h"
#include "platform/facade/waveout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace brix {

// Plays the program's sound blocks through a backend sink that asks for bytes when it needs them.
// waveOutOpen creates a device and its sink, waveOutWrite queues prepared headers, and Pull copies
// them out and hands each finished one back through Notify. The queue holds pointers only, so a
// header and its data must stay in place until the block is done. The device's lock covers the
// queue and the header flags, a separate lock covers the list of open devices, and callbacks run
// with neither held.
struct WaveOutDevice {
    WAVEFORMATEX format;
    WAVEOUTPROC proc;  // null without CALLBACK_FUNCTION
    DWORD_PTR instance;
    const AudioBackend* audio = nullptr;  // the backend the sink belongs to
    int sink = 0;
    std::mutex lock;             // guards queue and headOffset
    std::deque<WAVEHDR*> queue;  // blocks in play order
    DWORD headOffset = 0;        // bytes of the first block already played
};

namespace {

std::mutex OpenLock;  // guards OpenDevices
std::vector<WaveOutDevice*> OpenDevices;

// Calls the routine once per entry, so the open and close messages pass a list with a single null
// block. Callers must have released the locks first, because the routine may call back into these
// functions.
void Notify(WaveOutDevice* device, UINT message, const std::vector<WAVEHDR*>& blocks)
{
    if (!device->proc)
        return;
    for (WAVEHDR* h : blocks)
        device->proc(device, message, device->instance, reinterpret_cast<DWORD_PTR>(h), 0);
}

// Marks a block returned by the device; under the device's lock.
void Finish(WAVEHDR* h)
{
    // The prepared flag is left alone, so a finished block can be written again without preparing
    // it anew.
    h->dwFlags = (h->dwFlags | WHDR_DONE) & ~WHDR_INQUEUE;
}

// The sink's pull: plays queued blocks in order; finished blocks are reported after the lock is
// dropped, since the callback routine wakes the thread that queues the next ones.
void Pull(void* context, uint8_t* out, uint32_t bytes)
{
    auto* device = static_cast<WaveOutDevice*>(context);
    std::vector<WAVEHDR*> done;
    uint32_t filled = 0;
    {
        std::lock_guard<std::mutex> held(device->lock);
        while (filled < bytes && !device->queue.empty()) {
            WAVEHDR* h = device->queue.front();
            // Takes what the request still lacks or what the head block has left, whichever is
            // less. For 1000 bytes with 200 of a 600-byte head block already played, this copies
            // 400 bytes, finishes that block and takes 600 from the next.
            const uint32_t n = std::min<uint32_t>(bytes - filled, h->dwBufferLength - device->headOffset);
            std::memcpy(out + filled, h->lpData + device->headOffset, n);
            filled += n;
            device->headOffset += n;
            // A block of length zero also ends here, after a copy of no bytes, so it can't hold up
            // the queue.
            if (device->headOffset >= h->dwBufferLength) {
                device->queue.pop_front();
                device->headOffset = 0;
                Finish(h);
                done.push_back(h);
            }
        }
    }
    // When the queue runs dry the rest of the request is zeroed, so the sink never gets leftover
    // bytes.
    std::memset(out + filled, 0, bytes - filled);
    Notify(device, WOM_DONE, done);
}

// Looks the pointer up without reading through it, so a handle that is no longer listed is refused
// before its device is touched.
bool IsOpen(WaveOutDevice* device)
{
    std::lock_guard<std::mutex> held(OpenLock);
    return std::find(OpenDevices.begin(), OpenDevices.end(), device) != OpenDevices.end();
}

}  // namespace

UINT waveOutGetNumDevs()
{
    return CurrentAudioBackend().WaveOutDevices();
}

MMRESULT waveOutGetDevCapsA(UINT deviceId, WAVEOUTCAPSA* caps, UINT capsSize)
{
    if (!caps || capsSize < sizeof(WAVEOUTCAPSA))
        return MMSYSERR_INVALPARAM;
    if (deviceId >= waveOutGetNumDevs())
        return MMSYSERR_BADDEVICEID;
    std::memset(caps, 0, sizeof *caps);
    CurrentAudioBackend().WaveOutName(deviceId, caps->szPname, sizeof caps->szPname);
    caps->wChannels = 2;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(HWAVEOUT* out, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags)
{
    if (!out)
        return MMSYSERR_INVALPARAM;
    *out = nullptr;
    const AudioBackend& audio = CurrentAudioBackend();
    const MMRESULT fault = audio.WaveOutOpenFault();
    if (fault != MMSYSERR_NOERROR)
        return fault;
    // With no devices even WAVE_MAPPER fails, which is why this test comes before the range check
    // that lets WAVE_MAPPER through.
    const UINT devices = waveOutGetNumDevs();
    if (devices == 0)
        return MMSYSERR_NODRIVER;
    if (deviceId != WAVE_MAPPER && deviceId >= devices)
        return MMSYSERR_BADDEVICEID;
    if (!ValidPcm(format))
        return WAVERR_BADFORMAT;
    auto* device = new WaveOutDevice{};
    device->format = *format;
    // The whole mask is compared because the callback kinds share bits; one common bit doesn't
    // make the callback a function.
    device->proc = (flags & CALLBACK_FUNCTION) == CALLBACK_FUNCTION ? reinterpret_cast<WAVEOUTPROC>(callback) : nullptr;
    device->instance = instance;
    device->audio = &audio;
    // The fields are filled in before this call, since Pull receives the device as its context.
    device->sink = audio.OpenSink(*format, audio.WaveOutSinkDevice(deviceId), Pull, device);
    // The backend has no device it can open.
    if (!device->sink) {
        delete device;
        return MMSYSERR_NODRIVER;
    }
    {
        std::lock_guard<std::mutex> held(OpenLock);
        OpenDevices.push_back(device);
    }
    *out = device;
    // The handle is stored and listed by now, so the routine can already use the device.
    Notify(device, WOM_OPEN, {nullptr});
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize)
{
    if (!IsOpen(device))
        return MMSYSERR_INVALHANDLE;
    if (!header || headerSize < sizeof(WAVEHDR) || !header->lpData)
        return MMSYSERR_INVALPARAM;
    // Pull changes the flags under this lock, so the queued state is tested under it too.
    std::lock_guard<std::mutex> held(device->lock);
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize)
{
    if (!IsOpen(device))
        return MMSYSERR_INVALHANDLE;
    if (!header || headerSize < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> held(device->lock);
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT headerSize)
{
    if (!IsOpen(device))
        return MMSYSERR_INVALHANDLE;
    if (!header || headerSize < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> held(device->lock);
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    // Clearing the done flag lets a caller that polls it tell this playing from the last one.
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    device->queue.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device)
{
    if (!IsOpen(device))
        return MMSYSERR_INVALHANDLE;
    std::vector<WAVEHDR*> returned;
    {
        std::lock_guard<std::mutex> held(device->lock);
        // Blocks not yet played, or played in part, come back as done in queue order; the sink
        // stays open.
        for (WAVEHDR* h : device->queue) {
            Finish(h);
            returned.push_back(h);
        }
        device->queue.clear();
        // Otherwise the next block written would start partway in.
        device->headOffset = 0;
    }
    Notify(device, WOM_DONE, returned);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device)
{
    if (!IsOpen(device))
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> held(device->lock);
        // Queued blocks still belong to the device, so a caller that wants to stop early calls
        // waveOutReset first.
        if (!device->queue.empty())
            return WAVERR_STILLPLAYING;
    }
    {
        std::lock_guard<std::mutex> held(OpenLock);
        // Once off the list, the handle is refused by the other calls, also when they come from
        // the WOM_CLOSE routine below.
        std::erase(OpenDevices, device);
    }
    // The sink goes before the device is deleted, because Pull works on the device.
    device->audio->CloseSink(device->sink);
    Notify(device, WOM_CLOSE, {nullptr});
    delete device;
    return MMSYSERR_NOERROR;
}

std::vector<DWORD_PTR> HeadlessWaveOutQueue()
{
    std::vector<DWORD_PTR> users;
    // The list's lock is taken before a device's lock; code that needs both must keep this order
    // to avoid a deadlock.
    std::lock_guard<std::mutex> open(OpenLock);
    for (WaveOutDevice* device : OpenDevices) {
        std::lock_guard<std::mutex> held(device->lock);
        for (WAVEHDR* h : device->queue)
            users.push_back(h->dwUser);
    }
    return users;
}

}  // namespace brix
