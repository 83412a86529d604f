/*
 * Plays background music and sound effects through SimpleAudioEngine, each behind an on/off switch
 * kept in UserDefault. The play methods read the switch at each call, so a change made by the
 * start and stop methods takes effect at the next play without cached state.
 */
#include "lua/MusicManage.h"

#include "audio/SimpleAudioEngine.h"
#include "base/UserDefault.h"

MusicManage* MusicManage::m_musicMange = nullptr;

namespace {

const char* const kMusicKey = "isPlayBG";
const char* const kEffectKey = "isPlayEffect";

// Absent (a fresh installation) counts as on; any text but "1" as off.
bool switchedOn(const char* key)
{
    const std::string value = kite::UserDefault::getInstance()->getStringForKey(key, "");
    return value.empty() || value == "1";
}

void store(const char* key, const char* value)
{
    kite::UserDefault::getInstance()->setStringForKey(key, value);
}

// Stops the music that plays, keeping its data for the next play.
KiteAudio::SimpleAudioEngine* stopPlayingMusic()
{
    KiteAudio::SimpleAudioEngine* audio = KiteAudio::SimpleAudioEngine::getInstance();
    if (audio->isBackgroundMusicPlaying())
        audio->stopBackgroundMusic(false);
    return audio;
}

} // namespace

MusicManage* MusicManage::GetInstance()
{
    if (!m_musicMange)
        m_musicMange = new MusicManage();
    return m_musicMange;
}

void MusicManage::playBGMusic(const std::string& name)
{
    const std::string file = name + ".mp3";
    // With the switch off the call ends before stopPlayingMusic, and the name is not remembered:
    // startMusic later brings nothing back by itself.
    if (!switchedOn(kMusicKey))
        return;
    // The running track is stopped first, then the new one starts and loops.
    stopPlayingMusic()->playBackgroundMusic(file.c_str(), true);
}

void MusicManage::playEffect(const std::string& name)
{
    const std::string file = name + ".aac";
    if (!switchedOn(kEffectKey))
        return;
    // Plays once, without looping, at normal pitch, centred and at full gain.
    KiteAudio::SimpleAudioEngine::getInstance()->playEffect(file.c_str(), false, 1.0f, 0.0f, 1.0f);
}

void MusicManage::playClickEffect()
{
    playEffect("click");
}

void MusicManage::stopMusic()
{
    stopPlayingMusic();
    store(kMusicKey, "0");
}

void MusicManage::stopEffect()
{
    store(kEffectKey, "0");
}

void MusicManage::startMusic()
{
    store(kMusicKey, "1");
}

void MusicManage::startEffect()
{
    store(kEffectKey, "1");
}
