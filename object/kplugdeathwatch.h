// KPlugDeathWatch: tells whether a plug was deleted while watched, without
// the handle slot a weak handle takes.
#pragma once

class KPlug;

// The plug's destructor clears every watch on it, at the point where a handle
// on it starts to read null. Watches live on the stack of the thread that
// made them and nest; the plug must be live when the watch is made.
class KPlugDeathWatch {
public:
    explicit KPlugDeathWatch(KPlug* pPlug);
    ~KPlugDeathWatch();
    KPlugDeathWatch(KPlugDeathWatch const&) = delete;
    KPlugDeathWatch& operator=(KPlugDeathWatch const&) = delete;

    // Null once the plug is deleted.
    KPlug* Get() const { return mPlug; }
    bool IsAlive() const { return mPlug != nullptr; }

private:
    friend class KPlug;
    KPlug* mPlug;
    KPlugDeathWatch* mPrevious;
};
