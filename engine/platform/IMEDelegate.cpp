/*
 * Ties the lifetime of a text-taking object to its registration with the shared dispatcher and
 * forwards attach and detach requests there.
 */
#include "platform/IMEDelegate.h"

#include "platform/IMEDispatcher.h"
#include "base/Types.h"

namespace kite {

IMEDelegate::IMEDelegate()
{
    IMEDispatcher::sharedDispatcher()->addDelegate(this);
}

IMEDelegate::~IMEDelegate()
{
    // Also clears the attachment, without a didDetachWithIME call.
    IMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool IMEDelegate::attachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool IMEDelegate::detachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

// Returned by reference, so an override must return a string that outlives the call.
const std::string& IMEDelegate::getContentText()
{
    return STD_STRING_EMPTY;
}

} // namespace kite
