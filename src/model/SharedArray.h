#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// An array that copies share until one of them is edited: creatures of one
// model hold its read-only arrays once, each as if it owned them. Reading
// goes through the const view; writing only through edit, which first makes
// this copy's own when another copy shares it, so no edit reaches another
// creature and no read loses the sharing by accident.
template <class T>
class SharedArray {
public:
    SharedArray() = default;
    SharedArray(std::vector<T> items) : items_(std::make_shared<std::vector<T>>(std::move(items))) {}
    SharedArray& operator=(std::vector<T> items)
    {
        items_ = std::make_shared<std::vector<T>>(std::move(items));
        return *this;
    }

    const std::vector<T>& view() const { return items_ ? *items_ : none(); }
    operator const std::vector<T>&() const { return view(); }
    const T& operator[](size_t i) const { return (*items_)[i]; }
    size_t size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T* data() const { return view().data(); }
    typename std::vector<T>::const_iterator begin() const { return view().begin(); }
    typename std::vector<T>::const_iterator end() const { return view().end(); }

    std::vector<T>& edit()
    {
        if (!items_)
            items_ = std::make_shared<std::vector<T>>();
        else if (items_.use_count() > 1)
            items_ = std::make_shared<std::vector<T>>(*items_);
        return *items_;
    }
    // count entries, the first kept; 0 lets go of this copy's hold on them.
    void resize(size_t count)
    {
        if (count == 0)
            items_.reset();
        else if (count != size())
            edit().resize(count);
    }
    // Whether both hold the very same entries (not merely equal ones).
    bool sharesWith(const SharedArray& other) const { return items_ && items_ == other.items_; }

private:
    static const std::vector<T>& none()
    {
        static const std::vector<T> nothing;
        return nothing;
    }
    std::shared_ptr<std::vector<T>> items_;
};
