// headless_audio.cpp -- the headless sound devices' lists, fault switches and record of calls.
#include "platform/audio_sink.h"
#include "platform/initial_values.h"

#include <mutex>

namespace {

// Keeps the simulated sound devices' settings and call record in one set of globals. Tests change
// the device counts and faults through the setters, device code reads them back through the
// matching getters, and HeadlessDsNote edits the record in place. Each of these takes the same
// mutex for its whole body, and the record is handed out as a copy.
std::mutex FaultLock;  // guards everything below; the devices are called from several threads
int DsDevices = 2;
int WaveDevices = 1;
HRESULT DsFaults[DS_STEP_COUNT] = {};
int LockFaults = 0;
MMRESULT WaveOpenFault = MMSYSERR_NOERROR;
HeadlessDsRecord Record{};
const InitialValues AudioDevicesStart(DsDevices, WaveDevices, DsFaults, LockFaults, WaveOpenFault);

}  // namespace

void HeadlessAudioReset()
{
    {
        std::lock_guard<std::mutex> held(FaultLock);
        AudioDevicesStart.Restore();
        // The live counts are carried over because objects made before the reset still exist after
        // it; the rest of the record starts again from zero.
        const int objects = Record.liveObjects;
        const int buffers = Record.liveBuffers;
        Record = HeadlessDsRecord{};
        Record.liveObjects = objects;
        Record.liveBuffers = buffers;
    }
    // These two run after the lock is released, so no outside function is called while it is held.
    HeadlessRecordAudio(false);
    HeadlessTakePlayedAudio();
}

void HeadlessSetDirectSoundDevices(int count)
{
    std::lock_guard<std::mutex> held(FaultLock);
    DsDevices = count < 0 ? 0 : count;
}

void HeadlessSetWaveOutDevices(int count)
{
    std::lock_guard<std::mutex> held(FaultLock);
    WaveDevices = count < 0 ? 0 : count;
}

void HeadlessFailDirectSound(HeadlessDsStep step, HRESULT code)
{
    std::lock_guard<std::mutex> held(FaultLock);
    if (step >= 0 && step < DS_STEP_COUNT)
        DsFaults[step] = code;
}

void HeadlessFailNextLocks(int count)
{
    std::lock_guard<std::mutex> held(FaultLock);
    LockFaults = count;
}

void HeadlessFailWaveOutOpen(MMRESULT code)
{
    std::lock_guard<std::mutex> held(FaultLock);
    WaveOpenFault = code;
}

HeadlessDsRecord HeadlessDirectSoundRecord()
{
    std::lock_guard<std::mutex> held(FaultLock);
    return Record;
}

HRESULT HeadlessDirectSoundFault(HeadlessDsStep step)
{
    std::lock_guard<std::mutex> held(FaultLock);
    return DsFaults[step];
}

bool HeadlessTakeLockFault()
{
    std::lock_guard<std::mutex> held(FaultLock);
    // Each call uses up one fault: after a count of 2, two calls return true and the third false.
    // Zero or a negative count means no fault.
    if (LockFaults <= 0)
        return false;
    --LockFaults;
    return true;
}

MMRESULT HeadlessWaveOutOpenFault()
{
    std::lock_guard<std::mutex> held(FaultLock);
    return WaveOpenFault;
}

int HeadlessDirectSoundDeviceCount()
{
    std::lock_guard<std::mutex> held(FaultLock);
    return DsDevices;
}

int HeadlessWaveOutDeviceCount()
{
    std::lock_guard<std::mutex> held(FaultLock);
    return WaveDevices;
}

void HeadlessDsNote(const std::function<void(HeadlessDsRecord&)>& change)
{
    std::lock_guard<std::mutex> held(FaultLock);
    // The callback runs with the lock held, so it must not call back into these functions:
    // std::mutex is not recursive.
    change(Record);
}
