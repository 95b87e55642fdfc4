// The verification kit's simulator controls and its proofs.
//
// The kit stands in for the verification service's closed kit: the
// simulator decides what the member and the camera do; a passed check
// hands the app a proof the brand's server verifies.
#pragma once

#include "Kits/VerifyKit/OVKSVerifyKitSimulator.h"
#include "Kits/VerifyKit/OVKSVerifyProof.h"
