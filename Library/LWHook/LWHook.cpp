#include "LWHook/LWHook.h"

bool LWReplaceMethodImplementation(objc::Class* cls, bool isClassMethod, const SEL& sel, objc::IMP newImp,
                                   objc::IMP* outOld) {
    if (!cls) return false;
    objc::Class* owner = isClassMethod ? cls->classMethodOwner(sel) : cls->instanceMethodOwner(sel);
    if (!owner) return false;

    objc::IMP taken;
    if (newImp) {
        taken = isClassMethod ? owner->replaceClassMethodInOwnTable(sel, std::move(newImp))
                              : owner->replaceInstanceMethodInOwnTable(sel, std::move(newImp));
    }
    // Nothing replaced (an empty new or old implementation): the method's
    // implementation as it now stands is what the caller gets back.
    if (!taken) taken = isClassMethod ? owner->classMethod(sel) : owner->instanceMethod(sel);
    if (!taken) return false;
    if (outOld) *outOld = std::move(taken);
    return true;
}
