#pragma once
// GMime and GLib objects owned by unique_ptr, and the library's one-time start.

#include <gmime/gmime.h>

#include <memory>

struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter
{
    void operator()(gpointer memory) const { g_free(memory); }
};

// Starts GMime once for the process.
void EnsureGMime();
