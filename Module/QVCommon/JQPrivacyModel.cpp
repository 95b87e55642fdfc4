/*
 * Registers JQPrivacyModel with the runtime; the class needs no other code here.
 */
#include "QVCommon/JQPrivacyModel.h"

OBJC_REGISTER(JQPrivacyModel);
