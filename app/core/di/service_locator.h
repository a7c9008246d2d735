/*
 * Maps a C++ type to a way of obtaining a shared object of that type. The register functions store
 * an entry under the type's type_index, with instance and factory erased to void so that one map
 * holds them all. get() finds the entry and casts back to the same type, calling the factory where
 * the kind asks for it. Registration therefore has to come before the first get() of a type.
 */
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace korvan {

class ServiceNotRegistered final : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// The process-wide registry that maps a type to a singleton, a lazy singleton or a factory.
// It hands out shared pointers and never disposes what it holds; reset() only forgets (tests).
class ServiceLocator final
{
public:
    enum class Kind { Singleton, LazySingleton, Factory };

    template<typename T>
    void registerSingleton(std::shared_ptr<T> instance)
    {
        // The instance must not be null: get() would take it for one not yet made and call the
        // empty factory, which throws std::bad_function_call.
        Entry entry{Kind::Singleton, {}, std::move(instance)};
        // Registering a type again replaces its entry; pointers already handed out keep the old
        // object alive.
        m_entries.insert_or_assign(std::type_index(typeid(T)), std::move(entry));
    }

    template<typename T>
    void registerLazySingleton(std::function<std::shared_ptr<T>()> factory)
    {
        m_entries.insert_or_assign(std::type_index(typeid(T)),
                                   Entry{Kind::LazySingleton, erase(std::move(factory)), nullptr});
    }

    template<typename T>
    void registerFactory(std::function<std::shared_ptr<T>()> factory)
    {
        m_entries.insert_or_assign(std::type_index(typeid(T)),
                                   Entry{Kind::Factory, erase(std::move(factory)), nullptr});
    }

    template<typename T>
    [[nodiscard]] bool isRegistered() const
    {
        return m_entries.contains(std::type_index(typeid(T)));
    }

    template<typename T>
    [[nodiscard]] std::shared_ptr<T> get()
    {
        // The lookup is by exact type: an object registered as a derived class is not found under
        // its base.
        const auto found = m_entries.find(std::type_index(typeid(T)));
        if (found == m_entries.end())
            throw ServiceNotRegistered(std::string("Nessun servizio registrato per ") + typeid(T).name());
        Entry &entry = found->second;
        if (entry.kind == Kind::Factory)
            return std::static_pointer_cast<T>(entry.factory());
        // Only a lazy singleton gets here without an instance. The first call stores what the
        // factory makes and later calls share it; if the factory throws, nothing is stored and the
        // next call tries again.
        if (!entry.instance)
            entry.instance = entry.factory();
        return std::static_pointer_cast<T>(entry.instance);
    }

    void reset() { m_entries.clear(); }

private:
    struct Entry
    {
        Kind kind;
        std::function<std::shared_ptr<void>()> factory;
        std::shared_ptr<void> instance;
    };

    template<typename T>
    static std::function<std::shared_ptr<void>()> erase(std::function<std::shared_ptr<T>()> factory)
    {
        // The shared_ptr<void> still shares ownership with the typed pointer, so the object is
        // destroyed with its proper deleter.
        return [factory] { return std::static_pointer_cast<void>(factory()); };
    }

    std::unordered_map<std::type_index, Entry> m_entries;
};

// The only process-wide object of the application logic besides the state it registers.
ServiceLocator &sl();

} // namespace korvan
