// web_audio.h -- the web backend's sound sink (web_audio.cpp): the calls audio_sink.h makes on it.
#pragma once

#include "platform/audio_sink.h"
#include "platform/web_page.h"

int WebAudioOpen(const WAVEFORMATEX& format, int device, AudioPull pull, void* context);
void WebAudioClose(int sink);
uint32_t WebAudioLead(const WAVEFORMATEX& format);
// The ring the page's worklet plays from.
WebSoundRing* WebSoundRingOf();
