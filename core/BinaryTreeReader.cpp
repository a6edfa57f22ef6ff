/*
 * Parses the binary form of a juce::ValueTree from a byte buffer and refuses the whole tree on any
 * inconsistency. readCompleteValueTree builds one StrictReader over the buffer. readTree reads a
 * type name, then a counted list of named properties whose values go through readVar, then a
 * counted list of child trees by recursion. Every read moves the one shared cursor pos and fails
 * rather than pass end, and each failure returns false up the chain. An array value is parsed by a
 * second StrictReader confined to its payload, and trees and values alike carry a depth checked
 * against maxDepth.
 */
#include "core/BinaryTreeReader.h"

#include "core/BitCast.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace ko::core
{
namespace
{
// The markers juce::var writes before a value's payload.
enum Marker : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8,
    markerUndefined = 9
};

// Bounds the depth counter shared by nested trees and nested arrays, so recursion through readTree
// and readVar stops at a fixed depth whatever the input holds.
constexpr int maxDepth = 32;

/** The text of length bytes of UTF-8, or false when they are not valid UTF-8. */
bool decodeUtf8 (const char* bytes, std::size_t length, juce::String& text)
{
    // The size check comes first because isValidString and fromUTF8 take an int length, and a
    // longer run could not be passed as one.
    if (length > static_cast<std::size_t> (std::numeric_limits<int>::max()) ||
        !juce::CharPointer_UTF8::isValidString (bytes, static_cast<int> (length)))
        return false;

    text = juce::String::fromUTF8 (bytes, static_cast<int> (length));
    return true;
}

class StrictReader
{
public:
    StrictReader (const std::uint8_t* start, std::size_t size)
        : pos (start)
        , end (start + size)
    {
    }

    bool readTree (juce::ValueTree& result, int depth)
    {
        juce::String type;

        // Depth 0 is the root. An empty type is refused, since it names no tree.
        if (depth > maxDepth || !readString (type) || type.isEmpty())
            return false;

        juce::ValueTree tree { juce::Identifier (type) };
        int numProperties = 0;

        if (!readCount (numProperties))
            return false;

        for (int i = 0; i < numProperties; ++i)
        {
            juce::String name;
            juce::var value;

            if (!readString (name) || name.isEmpty() || !readVar (value, depth + 1))
                return false;

            // A repeated property name replaces the earlier value, so the last occurrence wins.
            tree.setProperty (juce::Identifier (name), value, nullptr);
        }

        int numChildren = 0;

        if (!readCount (numChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
        {
            juce::ValueTree child;

            if (!readTree (child, depth + 1))
                return false;

            tree.appendChild (child, nullptr);
        }

        // result is assigned only once the whole subtree has parsed, so a failed read leaves the
        // caller's tree as it was.
        result = tree;
        return true;
    }

    std::size_t remaining() const { return static_cast<std::size_t> (end - pos); }

private:
    bool readByte (std::uint8_t& value)
    {
        if (pos >= end)
            return false;

        value = *pos++;
        return true;
    }

    bool readBytes (void* destination, std::size_t count)
    {
        if (count > remaining())
            return false;

        std::memcpy (destination, pos, count);
        pos += count;
        return true;
    }

    // Reads JUCE's compressed int: a size byte whose low 7 bits give 0 to 4 little-endian
    // magnitude bytes and whose top bit marks a negative value. For example, 0x82 0x2c 0x01 reads
    // magnitude 0x012c = 300 and yields -300, and 0x00 alone yields 0.
    bool readCompressedInt (int& value)
    {
        std::uint8_t sizeByte = 0;

        if (!readByte (sizeByte))
            return false;

        const int numBytes = sizeByte & 0x7f;

        if (numBytes > 4)
            return false;

        std::uint8_t bytes[4] = {};

        if (!readBytes (bytes, static_cast<std::size_t> (numBytes)))
            return false;

        // Bytes not read stay zero from the initialiser, so fewer than four bytes give a smaller
        // number. Widening to int64 keeps magnitudes above INT_MAX positive for the range check.
        const auto magnitude = static_cast<std::int64_t> (juce::ByteOrder::littleEndianInt (bytes));

        // Refusing magnitudes above INT_MAX keeps the negation below from overflowing.
        if (magnitude > std::numeric_limits<int>::max())
            return false;

        value = (sizeByte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
        return true;
    }

    // A count of properties, children or array items: never negative, and never more items than
    // bytes left, since every item takes at least one byte.
    bool readCount (int& count)
    {
        return readCompressedInt (count) && count >= 0 && static_cast<std::size_t> (count) <= remaining();
    }

    // Reads a zero-terminated UTF-8 string at the cursor. With no zero before end the read fails,
    // and the cursor moves past the zero only on success.
    bool readString (juce::String& text)
    {
        const auto* terminator = static_cast<const std::uint8_t*> (std::memchr (pos, 0, remaining()));

        if (terminator == nullptr)
            return false;

        if (!decodeUtf8 (reinterpret_cast<const char*> (pos), static_cast<std::size_t> (terminator - pos), text))
            return false;

        pos = terminator + 1;
        return true;
    }

    // A value is a compressed byte count followed by that many bytes: one marker byte, then
    // payloadSize = count - 1 payload bytes. For example, count 5 with markerInt leaves 4 bytes
    // for the int, and count 0 yields a void var with no marker.
    bool readVar (juce::var& value, int depth)
    {
        int numBytes = 0;

        if (depth > maxDepth || !readCompressedInt (numBytes) || numBytes < 0)
            return false;

        if (numBytes == 0)
        {
            value = juce::var();
            return true;
        }

        if (static_cast<std::size_t> (numBytes) > remaining())
            return false;

        const auto payloadSize = static_cast<std::size_t> (numBytes - 1);
        const auto* payloadEnd = pos + numBytes;
        std::uint8_t marker = 0;
        // This read cannot fail, because numBytes is at least 1 and no larger than remaining(), as
        // checked above.
        readByte (marker);

        switch (marker)
        {
            case markerInt:
            {
                std::uint8_t bytes[4];

                // Each fixed-size kind demands its exact payload size, so a short or padded value
                // fails instead of reading as 0 or leaving stray bytes behind.
                if (payloadSize != sizeof (bytes) || !readBytes (bytes, sizeof (bytes)))
                    return false;

                value = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes));
                return true;
            }

            case markerInt64:
            {
                std::uint8_t bytes[8];

                if (payloadSize != sizeof (bytes) || !readBytes (bytes, sizeof (bytes)))
                    return false;

                value = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (bytes));
                return true;
            }

            case markerDouble:
            {
                std::uint8_t bytes[8];

                if (payloadSize != sizeof (bytes) || !readBytes (bytes, sizeof (bytes)))
                    return false;

                value = bitCast<double> (juce::ByteOrder::littleEndianInt64 (bytes));
                return true;
            }

            case markerBoolTrue:
            case markerBoolFalse:
                if (payloadSize != 0)
                    return false;

                value = (marker == markerBoolTrue);
                return true;

            case markerString:
            {
                // Written with its terminating zero; the text ends at the first zero.
                const auto* text = reinterpret_cast<const char*> (pos);
                // The search is bounded by payloadSize, so it never leaves this value. With no
                // zero, the whole payload is the text.
                const auto* zero = static_cast<const char*> (std::memchr (text, 0, payloadSize));
                const auto length = zero != nullptr ? static_cast<std::size_t> (zero - text) : payloadSize;
                juce::String decoded;

                if (!decodeUtf8 (text, length, decoded))
                    return false;

                value = decoded;
                // The cursor moves to payloadEnd rather than past the zero, so any bytes after the
                // first zero are skipped along with the value.
                pos = payloadEnd;
                return true;
            }

            case markerBinary:
                // The payload is taken as it stands. A count of 1 gives an empty block.
                value = juce::MemoryBlock (pos, payloadSize);
                pos = payloadEnd;
                return true;

            case markerArray:
            {
                // A reader over just the payload keeps item reads from running into the bytes
                // after the array, and its count check compares against the payload rather than
                // the whole buffer.
                StrictReader items (pos, payloadSize);
                int numItems = 0;

                if (!items.readCount (numItems))
                    return false;

                juce::Array<juce::var> array;

                for (int i = 0; i < numItems; ++i)
                {
                    juce::var item;

                    if (!items.readVar (item, depth + 1))
                        return false;

                    array.add (item);
                }

                // Bytes left inside the stated payload mean the count and the payload disagree, so
                // the array is refused.
                if (items.remaining() != 0)
                    return false;

                value = array;
                pos = payloadEnd;
                return true;
            }

            case markerUndefined:
            default:
                // JUCE skips what it does not know; so do we, within the stated length.
                value = juce::var();
                pos = payloadEnd;
                return true;
        }
    }

    // pos is the cursor every read advances. end is fixed at construction, one past the last byte.
    const std::uint8_t* pos;
    const std::uint8_t* const end;
};

} // namespace

// Returns an invalid tree for a null or empty buffer; otherwise the root only when readTree
// succeeds.
juce::ValueTree readCompleteValueTree (const void* data, std::size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    StrictReader reader (static_cast<const std::uint8_t*> (data), numBytes);
    juce::ValueTree tree;
    return reader.readTree (tree, 0) ? tree : juce::ValueTree();
}

} // namespace ko::core
