// What the crash guard's delegate answers: one report per caught fault, on
// the thread that made the faulty call. It must not block.
#pragma once

#include <memory>

#include "OVZuzadavu/OVZuzadavuCrash.h"

class OVZuzadavuDelegate {
public:
    virtual ~OVZuzadavuDelegate() = default;
    virtual void zuzadavuDidCatchCrash(const std::shared_ptr<OVZuzadavuCrash>& crash) = 0;
};
