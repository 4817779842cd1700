// Rules that make names unique by changing the current name of a KName.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "kernel/strings/kname.h"

class KRenamingStrategy {
public:
    KRenamingStrategy() {}
    virtual ~KRenamingStrategy() {}

    virtual void Clear() = 0;
    // True when the current name was changed.
    virtual bool Rename(KName& pName) = 0;
    // A new strategy of the same kind with nothing seen; the caller owns it.
    virtual KRenamingStrategy* Clone() = 0;
};

// The first occurrence of a name keeps it; later ones get a counter appended
// ("Box", "Box1", "Box2"). Names made by the strategy are not recorded.
class KNumberRenamingStrategy : public KRenamingStrategy {
public:
    KNumberRenamingStrategy();
    ~KNumberRenamingStrategy() override;

    void Clear() override;
    bool Rename(KName& pName) override;
    KRenamingStrategy* Clone() override;

private:
    // Names seen (compared exactly) and how often each was renamed.
    std::unordered_map<std::string, uint32_t> mNamesSeen;
};
