/*
 * Keeps the list of living delegates and at most one attached delegate, and routes keyboard input
 * by them. Delegates register themselves on construction and leave on destruction; attaching needs
 * a registered delegate and the consent of both the old and the new one. Text and deletions are
 * dropped while nothing is attached.
 */
#include "platform/IMEDispatcher.h"

#include <algorithm>
#include <list>

#include "platform/IMEDelegate.h"

namespace kite {

class IMEDispatcher::Impl
{
public:
    std::list<IMEDelegate*>::iterator find(IMEDelegate* delegate)
    {
        return std::find(delegates.begin(), delegates.end(), delegate);
    }
    bool listed(IMEDelegate* delegate) { return find(delegate) != delegates.end(); }

    std::list<IMEDelegate*> delegates;
    // Null or a member of delegates; removeDelegate keeps it so.
    IMEDelegate* attached = nullptr;
};

IMEDispatcher::IMEDispatcher() : _impl(new Impl()) {}

IMEDispatcher::~IMEDispatcher()
{
    delete _impl;
    _impl = nullptr;
}

IMEDispatcher* IMEDispatcher::sharedDispatcher()
{
    // Built on first use, which is at the latest the first delegate's constructor, so it outlives
    // delegates with static storage.
    static IMEDispatcher instance;
    return &instance;
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate)
{
    if (!delegate || !_impl || _impl->listed(delegate))
        return;
    _impl->delegates.push_front(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate)
{
    if (!delegate || !_impl)
        return;
    auto it = _impl->find(delegate);
    if (it == _impl->delegates.end())
        return;
    // Cleared before the entry goes, so later text does not reach a destroyed object.
    if (_impl->attached == delegate)
        _impl->attached = nullptr;
    _impl->delegates.erase(it);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate)
{
    if (!delegate || !_impl || !_impl->listed(delegate))
        return false;
    if (IMEDelegate* old = _impl->attached) {
        // Both are asked before anything changes: a refusal leaves the old delegate attached.
        // Attaching the one already attached runs its detach and attach callbacks again.
        if (!old->canDetachWithIME() || !delegate->canAttachWithIME())
            return false;
        // Cleared first, so didDetachWithIME already sees no attachment.
        _impl->attached = nullptr;
        old->didDetachWithIME();
    } else if (!delegate->canAttachWithIME()) {
        return false;
    }
    _impl->attached = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate)
{
    // A delegate that is not the attached one gets false and is not asked.
    if (!delegate || !_impl || delegate != _impl->attached || !delegate->canDetachWithIME())
        return false;
    _impl->attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t len)
{
    if (!text || len == 0 || !_impl || !_impl->attached)
        return;
    _impl->attached->insertText(text, len);
}

void IMEDispatcher::dispatchDeleteBackward()
{
    if (_impl && _impl->attached)
        _impl->attached->deleteBackward();
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    if (_impl) {
        for (IMEDelegate* d : _impl->delegates)
            d->keyboardWillShow(info);
    }
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info)
{
    if (_impl) {
        for (IMEDelegate* d : _impl->delegates)
            d->keyboardDidShow(info);
    }
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    if (_impl) {
        for (IMEDelegate* d : _impl->delegates)
            d->keyboardWillHide(info);
    }
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info)
{
    if (_impl) {
        for (IMEDelegate* d : _impl->delegates)
            d->keyboardDidHide(info);
    }
}

} // namespace kite
