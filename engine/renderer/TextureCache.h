#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/Ref.h"

namespace kite {

class Image;
class Texture2D;

// One texture per image file, keyed by the file's full path, so that everything naming the same file
// shares one GL texture. Files load at once with addImage, or with addImageAsync: a loader thread
// decodes them and the main thread turns one decoded image per frame into a texture and calls the
// requester back, in the order of the requests. Main thread only, apart from the loader.
class TextureCache : public Ref
{
public:
    struct AsyncStruct
    {
        AsyncStruct(const std::string& fn, const std::function<void(Texture2D*)>& f) : filename(fn), callback(f) {}

        std::string filename;
        std::function<void(Texture2D*)> callback;
        // Sent back to the loader because the texture it was to share left the cache first.
        bool decodeAgain = false;
    };

    // A request that the loader has handled; image is null when nothing was decoded for it (the file
    // was decoded for another request, or could not be).
    struct _ImageInfo
    {
        AsyncStruct* asyncStruct = nullptr;
        Image* image = nullptr;
        // An image whose decode failed, released on the main thread with the rest.
        Image* discarded = nullptr;
        // Not decoded because the file was cached or another result for it was waiting.
        bool shared = false;
    };

    TextureCache();
    ~TextureCache() override;

    virtual std::string getDescription() const;

    // Not autoreleased: the cache keeps the reference. Null when the path does not resolve, the file
    // does not decode or the texture cannot be made.
    Texture2D* addImage(const std::string& path);
    // Caches under the key as it is; null when the texture cannot be made from the image.
    Texture2D* addImage(Image* image, const std::string& key);

    // Calls back on the main thread with the texture, or with null when the file gives none. A path
    // already cached calls back before returning.
    virtual void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    // Drops the callback of a decoded image still waiting for the main thread; the texture is made
    // all the same.
    virtual void unbindImageAsync(const std::string& filename);
    virtual void unbindAllImageAsync();

    // By the key as it is, then by the key's full path.
    Texture2D* getTextureForKey(const std::string& key) const;
    // Decodes the file again into the cached texture, which keeps its identity.
    bool reloadTexture(const std::string& fileName);

    void removeAllTextures();
    // Frees the textures that only the cache holds, once the cached textures pass 20 MiB.
    void removeUnusedTextures();
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);

    // One line per texture and a summary line.
    std::string getCachedTextureInfo() const;

    // Lets the loader finish the requests it has and joins it. Results it handed over but that were
    // not delivered yet are dropped without a callback.
    void waitForQuit();

    // Turns at most one decoded image into a texture; runs every frame while requests are pending.
    void addImageAsyncCallBack(float dt);

protected:
    struct Loader;

    void loadImage();
    std::unique_lock<std::mutex> lockTextureMap();
    void insertTexture(const std::string& key, Texture2D* texture);
    void eraseTexture(std::unordered_map<std::string, Texture2D*>::iterator entry);
    void dropPendingResults();
    // Results waiting for the main thread.
    size_t getPendingResultCount() const;

    Loader* _loader = nullptr;
    int _asyncRefCount = 0;
    int64_t _textureBytes = 0;
    std::unordered_map<std::string, Texture2D*> _textures;
};

// What a texture takes in GPU memory: bits per pixel × width × height / 8; 0 without a format.
int64_t getTextureCostMemory(const Texture2D* texture);

} // namespace kite
