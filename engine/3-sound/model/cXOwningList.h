#pragma once

#include "cLog.h"

#include <memory>
#include <vector>

// A growable array that owns its elements (deleted through their virtual destructors).
// An index outside the list is logged with the list's own text and answered with null.
template <typename T>
class cXOwningList
{
public:
    explicit cXOwningList(const char* indexError) : m_indexError(indexError) {}
    virtual ~cXOwningList() = default;

    cXOwningList(const cXOwningList&) = delete;
    cXOwningList& operator=(const cXOwningList&) = delete;

    // Takes the element over; it is deleted too when the list cannot grow.
    void add(T* element)
    {
        std::unique_ptr<T> owned(element);
        if (owned != nullptr)
            m_elements.push_back(std::move(owned));
    }
    void clear() { m_elements.clear(); }
    int getCount() const { return static_cast<int>(m_elements.size()); }

    T* get(int index) const
    {
        if (static_cast<unsigned>(index) < m_elements.size())
            return m_elements[static_cast<unsigned>(index)].get();
        cLog::getInstance()->print(cLog::kError, "%s", m_indexError);
        return nullptr;
    }

protected:
    std::vector<std::unique_ptr<T>> m_elements;

private:
    const char* m_indexError;
};
