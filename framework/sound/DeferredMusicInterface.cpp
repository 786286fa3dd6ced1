/*
 * Stands in for a real music player that the factory makes on demand. Only LoadMusic calls Player,
 * and every other operation forwards only once the player exists. The flag tried stays set after a
 * factory that returns null, so the factory is never called again. A volume given before the
 * player exists is remembered and handed to it when it is made.
 */
#include "framework/sound/DeferredMusicInterface.h"

namespace Vell {

MusicInterface* DeferredMusicInterface::Player() {
    if (!player && !tried) {
        tried = true;
        if (factory) player = factory();
        // The stored volume is passed on only if SetVolume was called, so the new player otherwise
        // keeps its own default.
        if (player && volumeSet) player->SetVolume(volume);
    }
    return player.get();
}

bool DeferredMusicInterface::LoadMusic(int songId, const std::string& fileName) {
    MusicInterface* p = Player();
    // False when the player cannot be made, and so on every later call too.
    return p && p->LoadMusic(songId, fileName);
}

// Songs exist only once the real player does: before that there is nothing to act on.
void DeferredMusicInterface::PlayMusic(int songId, int offset, bool noLoop) {
    if (player) player->PlayMusic(songId, offset, noLoop);
}
void DeferredMusicInterface::StopMusic(int songId) {
    if (player) player->StopMusic(songId);
}
void DeferredMusicInterface::PauseMusic(int songId) {
    if (player) player->PauseMusic(songId);
}
void DeferredMusicInterface::ResumeMusic(int songId) {
    if (player) player->ResumeMusic(songId);
}
void DeferredMusicInterface::StopAllMusic() {
    if (player) player->StopAllMusic();
}
void DeferredMusicInterface::UnloadMusic(int songId) {
    if (player) player->UnloadMusic(songId);
}
void DeferredMusicInterface::UnloadAllMusic() {
    if (player) player->UnloadAllMusic();
}
void DeferredMusicInterface::PauseAllMusic() {
    if (player) player->PauseAllMusic();
}
void DeferredMusicInterface::ResumeAllMusic() {
    if (player) player->ResumeAllMusic();
}
void DeferredMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
    if (player) player->FadeIn(songId, offset, speed, noLoop);
}
void DeferredMusicInterface::FadeOut(int songId, bool stopSong, double speed) {
    if (player) player->FadeOut(songId, stopSong, speed);
}
void DeferredMusicInterface::FadeOutAll(bool stopSong, double speed) {
    if (player) player->FadeOutAll(stopSong, speed);
}
void DeferredMusicInterface::SetSongVolume(int songId, double v) {
    if (player) player->SetSongVolume(songId, v);
}
void DeferredMusicInterface::SetSongMaxVolume(int songId, double v) {
    if (player) player->SetSongMaxVolume(songId, v);
}
bool DeferredMusicInterface::IsPlaying(int songId) {
    return player && player->IsPlaying(songId);
}
void DeferredMusicInterface::SetVolume(double v) {
    // Remembered even after the player exists, though the player is then already made and receives
    // it directly.
    volume = v;
    volumeSet = true;
    if (player) player->SetVolume(v);
}
void DeferredMusicInterface::SetMusicAmplify(int songId, double amount) {
    if (player) player->SetMusicAmplify(songId, amount);
}
void DeferredMusicInterface::Update() {
    if (player) player->Update();
}

} // namespace Vell
