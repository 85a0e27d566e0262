/*
 * Walks a type's FieldInfo list to fill an object from JSON, dump it or copy it, and keeps the
 * table that maps type names to TypeInfo. Registrars fill that table, and Find reads it under the
 * same mutex. Scene references pass through here as strings, resolved by the LoadContext callback
 * and written back by DumpReference.
 */
#include "engine/reflect/type_info.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace engine {

// The list drives the loop, so an absent key leaves its field untouched and an unknown key is
// ignored without a log line.
void LoadFields(const std::vector<FieldInfo>& fields, void* obj, const json& j, LoadContext& ctx) {
  if (!j.is_object()) {
    LogError(ctx.source + ": expected an object of fields, got " + std::string(j.type_name()));
    return;
  }
  for (auto& f : fields) {
    auto it = j.find(f.name);
    if (it == j.end()) continue;
    try {
      f.load(obj, *it, ctx);
    } catch (const std::exception& e) {
      // A bad value keeps the field's default; the rest of the object still loads.
      LogError(ctx.source + ": field '" + f.name + "': " + e.what());
    }
  }
}

json DumpFields(const std::vector<FieldInfo>& fields, const void* obj, DumpContext& ctx) {
  json out = json::object();
  for (auto& f : fields) out[f.name] = f.dump(obj, ctx);
  return out;
}

// Both pointers must be of the type the list was built for: the copiers cast from void* unchecked.
void CopyFields(const std::vector<FieldInfo>& fields, void* dst, const void* src, const RemapContext& ctx) {
  for (auto& f : fields) f.copy(dst, src, ctx);
}

std::string DottedTypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  // The demangler allocates with malloc; name already holds a copy, and freeing null is harmless.
  std::free(demangled);
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      out += '.';
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

namespace {
struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, const TypeInfo*> byName;
};
// Built on first call, because registrars run during static initialisation, in no fixed order
// across source files.
Registry& Reg() {
  static Registry r;
  return r;
}
}  // namespace

void TypeRegistry::Register(const TypeInfo& type) {
  std::lock_guard lock(Reg().mutex);
  // Only the pointer is kept, so the TypeInfo must outlive the table. A repeated full name
  // replaces the entry, while emplace keeps an existing short one.
  Reg().byName[type.name] = &type;
  // Engine types are also known by their short name.
  if (type.name.rfind("engine.", 0) == 0) Reg().byName.emplace(type.name.substr(7), &type);
}

const TypeInfo* TypeRegistry::Find(const std::string& name) {
  std::lock_guard lock(Reg().mutex);
  auto it = Reg().byName.find(name);
  return it == Reg().byName.end() ? nullptr : it->second;
}

SceneObject* ResolveReference(const json& j, LoadContext& ctx) {
  if (!j.is_string()) throw json::type_error::create(302, "a reference must be a string (\"#id\" or \"@Path\")", &j);
  const std::string& s = j.get_ref<const std::string&>();
  if (!ctx.resolve) return nullptr;
  SceneObject* obj = ctx.resolve(s);
  if (!obj) LogError(ctx.source + ": unresolved reference \"" + s + "\"");
  return obj;
}

Transform* TransformOf(SceneObject* obj) { return obj ? &obj->transform() : nullptr; }

json DumpReference(const SceneObject* obj) {
  if (!obj) return nullptr;
  if (!obj->templatePath().empty()) return "@" + obj->templatePath();
  std::string path = obj->name();
  // Prepends each ancestor: Grid under stage becomes "#stage/Grid".
  for (const Transform* t = obj->transform().parent(); t; t = t->parent()) path = t->gameObject().name() + "/" + path;
  return "#" + path;
}

}  // namespace engine
