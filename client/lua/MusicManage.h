#pragma once

#include <string>

// The game's music switchboard: plays music and effects when the player's switches allow, and
// keeps the switches ("isPlayBG", "isPlayEffect") in the key-value store across runs. Names
// come without extension: music is ".mp3", effects ".aac". Main thread only.
class MusicManage
{
public:
    static MusicManage* GetInstance();

    void playBGMusic(const std::string& name);
    void playEffect(const std::string& name);
    void playClickEffect();
    // Stops the music and switches it off.
    void stopMusic();
    // These only store the switch: effects that play finish, music starts with the next
    // playBGMusic.
    void stopEffect();
    void startMusic();
    void startEffect();

private:
    MusicManage() = default;

    static MusicManage* m_musicMange;
};
