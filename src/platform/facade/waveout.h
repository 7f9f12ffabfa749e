// waveout.h -- the multimedia wave-output calls: a device that plays queued blocks in order and
// reports each finished block to a callback routine.
#pragma once

#include "platform/facade/win_types.h"

namespace brix {

using DWORD_PTR = uintptr_t;
using MMRESULT = UINT;

// The PCM wave format shared with the DirectSound calls.
constexpr WORD WAVE_FORMAT_PCM = 1;
struct WAVEFORMATEX {
    WORD wFormatTag;  // WAVE_FORMAT_PCM
    WORD nChannels;
    DWORD nSamplesPerSec;  // frames per second
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;  // bytes per frame
    WORD wBitsPerSample;
    WORD cbSize;  // extra format bytes, 0 for PCM
};

// Result codes.
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
constexpr MMRESULT WAVERR_SYNC = 35;

// Messages sent to the callback routine.
constexpr UINT WOM_OPEN = 0x3BB;
constexpr UINT WOM_CLOSE = 0x3BC;
constexpr UINT WOM_DONE = 0x3BD;  // param1: the finished block's WAVEHDR

// waveOutOpen flags.
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
constexpr UINT WAVE_MAPPER = 0xFFFFFFFF;

// Block header flags.
constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_BEGINLOOP = 0x04;
constexpr DWORD WHDR_ENDLOOP = 0x08;
constexpr DWORD WHDR_INQUEUE = 0x10;

struct WAVEHDR {
    char* lpData;          // the block's bytes
    DWORD dwBufferLength;  // bytes
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;  // the caller's value
    DWORD dwFlags;     // WHDR_*
    DWORD dwLoops;
    WAVEHDR* lpNext;     // device private
    DWORD_PTR reserved;  // device private
};

struct WAVEOUTCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    char szPname[32];  // product name
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
};

struct WaveOutDevice;
using HWAVEOUT = WaveOutDevice*;

// Called on a device thread (the clock's driving thread when headless) with WOM_OPEN, WOM_DONE for
// each finished or reset block, and WOM_CLOSE. It must not call the waveOut functions.
using WAVEOUTPROC = void (*)(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

UINT waveOutGetNumDevs();
// MMSYSERR_NOERROR, or MMSYSERR_BADDEVICEID for a device number not below waveOutGetNumDevs().
MMRESULT waveOutGetDevCapsA(UINT deviceId, WAVEOUTCAPSA* caps, UINT capsSize);
// Opens a device for the format; callback is a WAVEOUTPROC when flags hold CALLBACK_FUNCTION.
// MMSYSERR_NOERROR, MMSYSERR_BADDEVICEID, MMSYSERR_ALLOCATED, MMSYSERR_NOMEM, WAVERR_BADFORMAT...
MMRESULT waveOutOpen(HWAVEOUT* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
// Marks a header prepared (WHDR_PREPARED); WAVERR_STILLPLAYING for a queued block.
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
// Clears WHDR_PREPARED; WAVERR_STILLPLAYING while the block is queued.
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
// Queues a prepared block (WAVERR_UNPREPARED otherwise); blocks play in the order queued.
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
// Stops playing and returns every queued block as done (WOM_DONE each).
MMRESULT waveOutReset(HWAVEOUT device);
// Closes the device (WAVERR_STILLPLAYING while blocks are queued).
MMRESULT waveOutClose(HWAVEOUT device);

}  // namespace brix
