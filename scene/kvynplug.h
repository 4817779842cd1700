// Root of the scene classes: two construction hooks and nothing else. It is
// apart from the object model's plugs; scene objects are not connectable.
#pragma once

namespace vynsdk_400 {

class KVynPlug {
public:
    KVynPlug() {}
    virtual ~KVynPlug() {}

    virtual void Construct() {}
    // Kinds that own a property handler destruct it here; the manager calls
    // this before deleting them.
    virtual void Destruct() {}

private:
    KVynPlug(KVynPlug const&) = delete;
    KVynPlug& operator=(KVynPlug const&) = delete;
};

}  // namespace vynsdk_400
