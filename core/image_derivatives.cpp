// image_derivatives.cpp - derivatives of steady images (see image_derivatives.h).
//
// One derivative lives while its image keeps it (from its making until the
// image is retired) or any holder holds it. Both counts are kept under one
// lock; the release itself runs after the lock is let go, so that a release
// may take other locks.
#include "core/image_derivatives.h"
#include "runtime/threads.h"
#include <algorithm>
#include <unordered_map>
#include <vector>

struct ImageDerivative {
    ImageDerivativeKind kind;
    int64_t params[4];
    void *object;
    void (*release)(void *object);
    long holders;      // pages, buttons and borders showing it
    bool keptByImage;  // the image has not been retired yet
};

namespace {

struct SteadyImage {
    std::vector<ImageDerivative *> derived;
};

rt::Mutex &derivativeLock()
{
    static auto *lock = new rt::Mutex;
    return *lock;
}

// Live steady images by handle. Never destroyed: a skin freed from a static
// destructor still finds it.
std::unordered_map<HANDLE, SteadyImage> &steadyImages()
{
    static auto *images = new std::unordered_map<HANDLE, SteadyImage>;
    return *images;
}

size_t &liveCount()
{
    static size_t count = 0;
    return count;
}

bool sameParams(const int64_t a[4], const int64_t b[4])
{
    return std::equal(a, a + 4, b);
}

// Frees a derivative nothing keeps any more (after the lock is let go).
void releaseNow(ImageDerivative *derivative)
{
    if (derivative->release && derivative->object)
        derivative->release(derivative->object);
    delete derivative;
}

}  // namespace

void markSteadyImage(HANDLE image)
{
    if (!image)
        return;
    rt::MutexLock hold(derivativeLock());
    try {
        steadyImages().emplace(image, SteadyImage());
    } catch (...) {
        // Without an entry the image is simply not shared.
    }
}

void retireSteadyImage(HANDLE image)
{
    std::vector<ImageDerivative *> gone;
    {
        rt::MutexLock hold(derivativeLock());
        auto found = steadyImages().find(image);
        if (found == steadyImages().end())
            return;
        for (ImageDerivative *derivative : found->second.derived) {
            derivative->keptByImage = false;
            if (derivative->holders == 0) {
                gone.push_back(derivative);
                --liveCount();
            }
        }
        steadyImages().erase(found);
    }
    for (ImageDerivative *derivative : gone)
        releaseNow(derivative);
}

bool isSteadyImage(HANDLE image)
{
    if (!image)
        return false;
    rt::MutexLock hold(derivativeLock());
    return steadyImages().count(image) != 0;
}

ImageDerivative *holdImageDerivative(HANDLE image, ImageDerivativeKind kind, const int64_t params[4])
{
    rt::MutexLock hold(derivativeLock());
    auto found = steadyImages().find(image);
    if (found == steadyImages().end())
        return nullptr;
    for (ImageDerivative *derivative : found->second.derived)
        if (derivative->kind == kind && sameParams(derivative->params, params)) {
            ++derivative->holders;
            return derivative;
        }
    return nullptr;
}

ImageDerivative *addImageDerivative(HANDLE image, ImageDerivativeKind kind, const int64_t params[4], void *object,
                                    void (*release)(void *object))
{
    rt::MutexLock hold(derivativeLock());
    auto found = steadyImages().find(image);
    if (found == steadyImages().end())
        return nullptr;
    try {
        auto *derivative =
            new ImageDerivative{kind, {params[0], params[1], params[2], params[3]}, object, release, 1, true};
        try {
            found->second.derived.push_back(derivative);
        } catch (...) {
            delete derivative;
            return nullptr;
        }
        ++liveCount();
        return derivative;
    } catch (...) {
        return nullptr;
    }
}

void *imageDerivativeObject(const ImageDerivative *derivative)
{
    return derivative ? derivative->object : nullptr;
}

void holdImageDerivativeAgain(ImageDerivative *derivative)
{
    if (!derivative)
        return;
    rt::MutexLock hold(derivativeLock());
    ++derivative->holders;
}

void dropImageDerivative(ImageDerivative *derivative)
{
    if (!derivative)
        return;
    {
        rt::MutexLock hold(derivativeLock());
        if (--derivative->holders > 0 || derivative->keptByImage)
            return;
        --liveCount();
    }
    releaseNow(derivative);
}

size_t liveImageDerivativeCount()
{
    rt::MutexLock hold(derivativeLock());
    return liveCount();
}
