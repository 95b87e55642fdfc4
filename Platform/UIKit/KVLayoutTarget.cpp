/*
 * Makes a view target, holding it weakly if already shared.
 */
#include "UIKit/KVLayoutTarget.h"

KVLayoutTarget::KVLayoutTarget(UIView* v) : kind(Kind::View), view(v) {
    if (v) weakView = std::dynamic_pointer_cast<UIView>(v->weak_from_this().lock());
}
