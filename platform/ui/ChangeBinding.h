#pragma once
// Listens to a source's change handler (TCheckListView, TStatusBar) without
// pushing out the listener that was there first: the earlier handler still
// runs after ours, and gets its place back when the binding ends.
//
// The source must outlive the binding; a listener installed on the source
// after the binding is replaced when the binding ends. User-interface thread
// only.

#include <functional>
#include <utility>

namespace ui {

template <class TSource> class TChangeBinding {
public:
    TChangeBinding() = default;
    ~TChangeBinding() { Unbind(); }
    TChangeBinding(const TChangeBinding&) = delete;
    TChangeBinding& operator=(const TChangeBinding&) = delete;

    // Runs onChange on each change of `source` (null: listens to nothing).
    void Bind(TSource* source, std::function<void()> onChange)
    {
        Unbind();
        if (!source)
            return;
        FSource = source;
        FOwn = std::move(onChange);
        FPrevious = source->ChangeHandler();
        source->SetChangeHandler([this] {
            if (FOwn)
                FOwn();
            if (FPrevious)
                FPrevious();
        });
    }

    void Unbind()
    {
        if (FSource)
            FSource->SetChangeHandler(std::move(FPrevious));
        FSource = nullptr;
        FOwn = nullptr;
        FPrevious = nullptr;
    }

    TSource* Source() const { return FSource; }

private:
    TSource* FSource = nullptr;
    std::function<void()> FOwn;
    std::function<void()> FPrevious;
};

} // namespace ui
