#pragma once

// Whether a form holds changes it has not saved yet. The pages' leave checks read it; a page that
// shows the state (a banner, a signal) hears of each flip, and only of a flip.

#include <functional>
#include <utility>

class DirtyFlag final
{
public:
    explicit DirtyFlag(std::function<void(bool dirty)> onFlip = {}) : _onFlip(std::move(onFlip)) {}

    bool isDirty() const { return _dirty; }
    void set(bool dirty)
    {
        if (dirty == _dirty)
            return;
        _dirty = dirty;
        if (_onFlip)
            _onFlip(dirty);
    }

private:
    std::function<void(bool)> _onFlip;
    bool _dirty = false;
};
