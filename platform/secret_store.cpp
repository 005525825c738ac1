/*
 * Keeps, fetches and removes single secrets through libsecret's blocking password calls. Each
 * operation finds its item by the shared schema plus one "key" attribute, so the three must agree
 * on both. Errors pass through Classify, which turns a GError into a Result and frees it.
 */
#include "platform/secret_store.h"

#include "platform/wipe.h"

#include <libsecret/secret.h>

#include <cstring>

namespace platform::secrets {

namespace {

// The suite's secrets: one attribute names which one.
const SecretSchema* Schema() {
    // Static because libsecret is handed a pointer to it on each call. The entry with a null name
    // ends the attribute list.
    static const SecretSchema schema = {
        "com.quorvella.Tarnwick.Secret",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// A failure as a result: errors of the bus itself (no bus, nobody owns the
// service's name, it cannot be started) mean that no service runs.
Result Classify(GError* failure, std::string* error) {
    // No error leaves the caller's error text untouched.
    if (!failure) return Result::Ok;
    Result result = Result::Failed;
    // The whole of these two domains counts as NoService, but a D-Bus error only with a listed
    // code: access denied, for instance, stays Failed.
    if (failure->domain == G_IO_ERROR || failure->domain == G_SPAWN_ERROR)
        result = Result::NoService;
    else if (failure->domain == G_DBUS_ERROR &&
             (failure->code == G_DBUS_ERROR_SERVICE_UNKNOWN || failure->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
              failure->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND || failure->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
              failure->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED || failure->code == G_DBUS_ERROR_NO_SERVER ||
              failure->code == G_DBUS_ERROR_FILE_NOT_FOUND || failure->code == G_DBUS_ERROR_DISCONNECTED ||
              failure->code == G_DBUS_ERROR_TIMEOUT || failure->code == G_DBUS_ERROR_TIMED_OUT ||
              failure->code == G_DBUS_ERROR_UNKNOWN_METHOD))
        result = Result::NoService;
    // The message belongs to the GError, so it is copied before the free.
    if (error) *error = failure->message ? failure->message : "";
    g_error_free(failure);
    return result;
}

}  // namespace

Result Store(const std::string& key, const std::string& label, const std::string& secret, std::string* error) {
    GError* failure = nullptr;
    // The attribute list is variadic and must end with nullptr.
    secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &failure,
                               "key", key.c_str(), nullptr);
    return Classify(failure, error);
}

Result Lookup(const std::string& key, std::string& secret, std::string* error) {
    // Done before the call, so that NotFound and errors do not leave the caller's earlier secret
    // in place.
    WipeSecret(secret);
    GError* failure = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &failure, "key", key.c_str(), nullptr);
    if (failure) return Classify(failure, error);
    // Null without an error means that nothing matched.
    if (!found) return Result::NotFound;
    secret.assign(found);
    secret_password_free(found);  // wipes its copy
    return Result::Ok;
}

Result Remove(const std::string& key, std::string* error) {
    GError* failure = nullptr;
    // The returned flag is false also when nothing matched; only the error decides, which makes
    // removing an absent key Ok.
    secret_password_clear_sync(Schema(), nullptr, &failure, "key", key.c_str(), nullptr);
    return Classify(failure, error);
}

void Disconnect() {
    secret_service_disconnect();
}

}  // namespace platform::secrets
