/*
 * Writes structures to a BinaryWriter and reads them back from a BinaryReader, choosing how to
 * store a member by its static type. Types that satisfy Plain are handed over whole; strings,
 * vectors, arrays, maps and Ptr have their own overloads, and what is left calls its Fields with
 * the same walker, so nesting recurses. No member names are passed on, so order alone ties a value
 * to its member: the Put and Get overloads must stay mirror images, and reordering a Fields list
 * changes the stored form.
 */
#pragma once

// A stored structure lists its members once, in `static void Fields(auto& self, auto& io)`; these two walk that list.

#include "tessil/io/BinaryReader.h"
#include "tessil/io/BinaryWriter.h"

#include <array>
#include <map>

namespace tessil {

class FieldWriter {
public:
    explicit FieldWriter(BinaryWriter& writer) : m_writer(writer) {}

    // The comma fold runs left to right, which keeps the stored order equal to the listed order.
    void operator()(const auto&... fields) { (Put(fields), ...); }

private:
    template <class T>
    void Put(const T& value) {
        if constexpr (Plain<T>)
            m_writer.Write(value);
        else
            T::Fields(value, *this);
    }
    void Put(const std::string& text) { m_writer.WriteString(text); }
    template <class T>
    void Put(const std::vector<T>& items) {
        if constexpr (Plain<T>) {
            m_writer.WriteArray(items);
        } else {
            m_writer.WriteCount(items.size());
            for (const T& item : items)
                Put(item);
        }
    }
    template <class T, std::size_t Size>
    void Put(const std::array<T, Size>& items) {
        // No count goes out, since the size is part of the type and the reader loops over the same
        // number.
        for (const T& item : items)
            Put(item);
    }
    template <class Key, class Value>
    void Put(const std::map<Key, Value>& entries) {
        m_writer.WriteCount(entries.size());
        for (const auto& entry : entries)
            (*this)(entry.first, entry.second);
    }
    template <class T>
    void Put(const Ptr<T>& object) {
        m_writer.WriteBool(bool(object));
        if (object)
            m_writer.WriteObject(*object);
    }

    BinaryWriter& m_writer;
};

/// Fills fields that are still empty. Lists of structures grow as they are read, so a false count cannot claim memory.
class FieldReader {
public:
    explicit FieldReader(BinaryReader& reader) : m_reader(reader) {}

    void operator()(auto&... fields) { (Get(fields), ...); }

private:
    template <class T>
    void Get(T& value) {
        if constexpr (Plain<T>)
            value = m_reader.Read<T>();
        else
            T::Fields(value, *this);
    }
    void Get(std::string& text) { text = m_reader.ReadString(); }
    template <class T>
    void Get(std::vector<T>& items) {
        if constexpr (Plain<T>) {
            items = m_reader.ReadArray<T>();
        } else {
            for (std::size_t left = m_reader.ReadCount(1); left > 0 && m_reader.ok(); --left)
                Get(items.emplace_back());
        }
    }
    template <class T, std::size_t Size>
    void Get(std::array<T, Size>& items) {
        for (T& item : items)
            Get(item);
    }
    template <class Key, class Value>
    void Get(std::map<Key, Value>& entries) {
        for (std::size_t left = m_reader.ReadCount(1); left > 0 && m_reader.ok(); --left) {
            // The key is not const here, because a key inside a map cannot be filled in place.
            std::pair<Key, Value> entry;
            (*this)(entry.first, entry.second);
            // insert refuses a key that is already there, so a repeated key fails the read instead
            // of being dropped unnoticed.
            if (!entries.insert(std::move(entry)).second)
                m_reader.Fail();
        }
    }
    template <class T>
    void Get(Ptr<T>& object) {
        if (!m_reader.ReadBool())
            return;
        object = New<T>();
        if (!m_reader.ReadObject(*object))
            m_reader.Fail();
    }

    BinaryReader& m_reader;
};

} // namespace tessil
