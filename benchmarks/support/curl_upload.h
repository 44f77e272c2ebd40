#pragma once
// The bare sends that the benchmarks measure against hand libcurl a message held in memory through this read
// callback.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

struct Upload
{
    const std::string* data;
    std::size_t offset;
};

// libcurl's read callback: copies the next part of the Upload that CURLOPT_READDATA points to.
inline std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const std::size_t n = std::min(size * count, upload->data->size() - upload->offset);
    std::memcpy(buffer, upload->data->data() + upload->offset, n);
    upload->offset += n;
    return n;
}
