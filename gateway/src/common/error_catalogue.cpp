/*
 * Holds each error the gateway can name as one row of a compile-time table: its kind, the service
 * it belongs to, the HTTP status, the code and the message, with extra fields where a service
 * needs them. The enum value is the row's index, so a lookup is one array access and no search. A
 * compile-time check keeps table and enum in step, and the functions at the end are the way to the
 * table from other files. Codes are not unique: PGRST100 serves both RestParse and RestTooLarge,
 * so a code cannot be turned back into a kind.
 */
#include "common/error_catalogue.h"

#include <array>

namespace korvan::gateway {

namespace {

using enum ErrorKind;
using enum ErrorService;

// In the order of ErrorKind: a kind is its row's index.
constexpr std::array kCatalogue = std::to_array<CataloguedError>({
    {RestParse, Rest, 400, "PGRST100", "\"failed to parse %1 (%2)\" (line 1, column %3)"},
    {RestInvalidBody, Rest, 400, "PGRST102", "%1"},
    {RestInvalidRange, Rest, 416, "PGRST103", "%1"},
    {RestUnknownColumn, Rest, 400, "PGRST204", "Could not find the '%1' column of '%2' in the schema cache"},
    {RestUndefinedColumn, Rest, 400, "42703", "column %1.%2 does not exist"},
    {RestUnknownRelation, Rest, 404, "42P01", "relation \"public.%1\" does not exist"},
    {RestNoRelationship, Rest, 400, "PGRST200",
     "Could not find a relationship between '%1' and '%2' in the schema cache"},
    {RestAmbiguousEmbed, Rest, 300, "PGRST201",
     "Could not embed because more than one relationship was found for '%1' and '%2'"},
    {RestUnknownFunction, Rest, 404, "PGRST202", "Could not find the function public.%1(%2) in the schema cache"},
    {RestUnexposedSchema, Rest, 406, "PGRST106", "The schema must be one of the following: public"},
    {RestSingularity, Rest, 406, "PGRST116", "JSON object requested, multiple (or no) rows returned"},
    {RestMissingWhere, Rest, 400, "21000", "%1 requires a WHERE clause"},
    {RestLimitWithoutOrder, Rest, 400, "PGRST109", "A 'limit' was applied without an explicit 'order'"},
    {RestEmbedNotSelected, Rest, 400, "PGRST108", "'%1' is not an embedded resource in this request"},
    {RestInvalidEmbedFilter, Rest, 400, "PGRST120", "Bad operator on the '%1' embedded resource"},
    {RestToManyOrder, Rest, 400, "PGRST118", "A related order on '%1' is not possible"},
    {RestPutFilters, Rest, 405, "PGRST105",
     "Filters must include all and only primary key columns with 'eq' operators"},
    {RestPutPayload, Rest, 400, "PGRST115", "Payload values do not match URL in primary key column(s)"},
    {RestPutLimits, Rest, 400, "PGRST114", "limit/offset querystring parameters are not allowed for PUT"},
    {RestInvalidPreferences, Rest, 400, "PGRST122", "Invalid preferences given with handling=strict"},
    {RestUnsupportedMethod, Rest, 405, "PGRST117", "Unsupported HTTP method: %1"},
    {RestUnsupportedMediaType, Rest, 415, "PGRST107", "None of these media types are available: %1"},
    {RestJwt, Rest, 401, "PGRST301", "%1"},
    {RestQueryNotText, Rest, 400, "22021", "invalid byte sequence for encoding \"UTF8\""},
    {RestPoolTimeout, Rest, 504, "PGRST003", "Timed out acquiring connection from connection pool."},
    {RestStatementTimeout, Rest, 504, "57014", "canceling statement due to statement timeout"},
    {RestConnectFailed, Rest, 503, "PGRST001", "Database client error. Retrying the connection."},
    {RestOutcomeUnknown, Rest, 502, "08007",
     "Il database non ha confermato in tempo la modifica, che potrebbe essere avvenuta comunque. "
     "Controlla prima di riprovare."},
    {RestTooLarge, Rest, 400, "PGRST100", "The request asks for too much: %1 %2, at most %3 allowed"},

    {AuthBadJson, Auth, 400, "bad_json", "Could not parse request body as JSON"},
    {AuthWeakPassword, Auth, 422, "weak_password", "Password should be at least 6 characters."},
    {AuthPasswordTooLong, Auth, 422, "validation_failed", "Password cannot be longer than 72 characters"},
    {AuthInvalidEmail, Auth, 400, "validation_failed", "Unable to validate email address: invalid format"},
    {AuthNotAdmin, Auth, 403, "not_admin", "User not allowed"},
    {AuthUserNotFound, Auth, 404, "user_not_found", "User not found"},
    {AuthEmailExists, Auth, 422, "email_exists", "A user with this email address has already been registered"},
    {AuthOtpExpired, Auth, 403, "otp_expired", "Token has expired or is invalid"},
    {AuthOverEmailRateLimit, Auth, 429, "over_email_send_rate_limit",
     "For security purposes, you can only request this after %1 seconds."},
    {AuthOverRequestRateLimit, Auth, 429, "over_request_rate_limit", "Request rate limit reached"},
    {AuthMetadataTooLarge, Auth, 400, "validation_failed", "User metadata cannot be larger than %1 bytes"},
    {AuthRedirectTooLong, Auth, 400, "validation_failed", "redirect_to cannot be longer than %1 characters"},
    {AuthNotFound, Auth, 404, "not_found", "Not Found"},
    {AuthNoAuthorization, Auth, 401, "no_authorization", "This endpoint requires a valid Bearer token"},
    {AuthUnreadableJwt, Auth, 403, "bad_jwt", "invalid JWT: unable to parse or verify signature, %1"},
    {AuthMissingSubClaim, Auth, 403, "bad_jwt", "invalid claim: missing sub claim"},
    {AuthSubClaimNotUuid, Auth, 403, "bad_jwt", "invalid claim: sub claim must be a UUID"},
    {AuthTokenUserMissing, Auth, 403, "user_not_found", "User from sub claim in JWT does not exist"},
    {AuthTokenSessionMissing, Auth, 403, "session_not_found", "Session from session_id claim in JWT does not exist"},
    {AuthUnsupportedGrant, Auth, 400, "validation_failed", "unsupported_grant_type"},
    {AuthMissingEmailOrPhone, Auth, 400, "validation_failed", "missing email or phone"},
    {AuthInvalidCredentials, Auth, 400, "invalid_credentials", "Invalid login credentials"},
    {AuthEmailNotConfirmed, Auth, 400, "email_not_confirmed", "Email not confirmed"},
    {AuthUserBanned, Auth, 400, "user_banned", "User is banned"},
    {AuthRefreshTokenNotFound, Auth, 400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found"},
    {AuthRefreshTokenUsed, Auth, 400, "refresh_token_already_used", "Invalid Refresh Token: Already Used"},
    {AuthSessionNotFound, Auth, 400, "session_not_found", "Session not found"},
    {AuthSignupNeedsPassword, Auth, 400, "validation_failed", "Signup requires a valid password"},
    {AuthUserAlreadyExists, Auth, 422, "user_already_exists", "User already registered"},
    {AuthUnsupportedLogoutScope, Auth, 400, "validation_failed", "Unsupported logout scope \"%1\""},
    {AuthSamePassword, Auth, 422, "same_password", "New password should be different from the old password."},
    {AuthUserIdNotUuid, Auth, 400, "validation_failed", "user_id must be an UUID"},
    {AuthBadBanDuration, Auth, 400, "validation_failed", "invalid format for ban duration"},
    {AuthBadLinkType, Auth, 400, "validation_failed", "Invalid or unsupported link type"},
    {AuthLinkUserNotFound, Auth, 404, "user_not_found", "User with this email not found"},
    {AuthVerifyNeedsType, Auth, 400, "validation_failed", "Verify requires a verification type"},
    {AuthVerifyNeedsToken, Auth, 400, "validation_failed", "Verify requires a token or a token hash"},
    {AuthNulCharacter, Auth, 400, "validation_failed", "%1 cannot contain a NUL character"},
    {AuthControlCharacter, Auth, 400, "validation_failed", "%1 cannot contain control characters"},
    {AuthInvisibleCharacter, Auth, 400, "validation_failed", "%1 cannot contain format characters or line separators"},
    {AuthUnexpected, Auth, 500, "unexpected_failure", "Unexpected failure, please try again"},

    {StorageObjectNotFound, Storage, 404, "NoSuchKey", "Object not found", "not_found"},
    {StorageBucketNotFound, Storage, 404, "NoSuchBucket", "Bucket not found", "Bucket not found"},
    {StorageDuplicate, Storage, 409, "Duplicate", "The resource already exists", "Duplicate"},
    {StorageAccessDenied, Storage, 403, "Unauthorized", "%1", "Unauthorized"},
    {StorageInvalidKey, Storage, 400, "InvalidKey", "Invalid key: %1", "Invalid Input"},
    {StorageInvalidBucketName, Storage, 400, "InvalidBucketName", "Bucket name invalid: %1", "Invalid Input"},
    {StorageInvalidRequest, Storage, 400, "InvalidRequest", "%1", "Bad Request"},
    {StorageInvalidJwt, Storage, 400, "InvalidJWT", "%1", "InvalidJWT"},
    {StorageInvalidBearer, Storage, 403, "InvalidJWT", "%1", "Unauthorized"},
    {StorageInvalidSignature, Storage, 400, "InvalidSignature", "The url and token do not match", "InvalidSignature"},
    {StorageEntityTooLarge, Storage, 413, "EntityTooLarge", "The object exceeded the maximum allowed size",
     "Payload too large"},
    {StorageInvalidMimeType, Storage, 415, "InvalidMimeType", "mime type %1 is not supported", "invalid_mime_type"},
    {StorageRouteNotFound, Storage, 404, "NotFound", "Route %1:%2 not found", "Not Found"},
    {StorageInternal, Storage, 500, "InternalError", "%1", "Internal"},

    {FunctionNotFound, FunctionPlatform, 404, "NOT_FOUND", "Requested function was not found"},
    {FunctionMethodNotAllowed, FunctionPlatform, 405, "METHOD_NOT_ALLOWED", "Method not allowed", "", BodyCode::Status},
    {FunctionMissingAuthorization, FunctionPlatform, 401, "UNAUTHORIZED_NO_AUTH_HEADER", "Missing authorization header",
     "", BodyCode::Status},
    {FunctionInvalidJwt, FunctionPlatform, 401, "UNAUTHORIZED_LEGACY_JWT", "Invalid JWT", "", BodyCode::Status},
    {FunctionWorkerError, FunctionPlatform, 500, "WORKER_ERROR", "Function exited due to an error (please check logs)"},

    {ResetPasswordBadBody, Function, 400, "reset_password.bad_body",
     "Richiesta non valida: serve un oggetto JSON con il campo \"email\"."},
    {ResetPasswordBadEmail, Function, 400, "reset_password.bad_email", "Indirizzo email non valido."},
    {ResetPasswordTooMany, Function, 429, "reset_password.too_many", "Troppe richieste: riprova tra %1 secondi."},

    {InviteNotSignedIn, Function, 401, "invite_staff.not_signed_in", "Devi accedere per invitare un collega."},
    {InviteBadBody, Function, 400, "invite_staff.bad_body",
     "Richiesta non valida: serve il collaboratore da invitare."},
    {InviteMissingEmail, Function, 400, "invite_staff.missing_email",
     "L'indirizzo email è obbligatorio per invitare un collega."},
    {InviteBadEmail, Function, 400, "invite_staff.bad_email", "L'indirizzo email non è valido."},
    {InviteBadMember, Function, 400, "invite_staff.bad_member", "Il collaboratore indicato non è valido."},
    {InviteBadStore, Function, 400, "invite_staff.bad_store", "Uno dei negozi indicati non è valido."},
    {InviteNulCharacter, Function, 400, "invite_staff.nul", "Il campo «%1» non può contenere il carattere NUL."},
    {InviteBadPhone, Function, 400, "invite_staff.bad_phone",
     "Il numero di telefono non può contenere caratteri di controllo."},
    {InviteBadName, Function, 400, "invite_staff.bad_name", "Il nome non può contenere caratteri di controllo."},
    {InviteBadJobTitle, Function, 400, "invite_staff.bad_job_title",
     "La qualifica non può contenere caratteri di controllo."},
    {InviteNotAllowed, Function, 403, "invite_staff.not_allowed",
     "Solo il titolare, un amministratore o un manager dell'azienda può invitare colleghi."},
    {InviteAdminNotAllowed, Function, 403, "invite_staff.admin_not_allowed",
     "Solo il titolare o un amministratore dell'azienda può nominare un amministratore."},
    {InviteOtherCompany, Function, 409, "invite_staff.other_company",
     "Questo indirizzo email appartiene già a un collaboratore di un'altra azienda: non può essere invitato."},
    {InviteMemberNotFound, Function, 404, "invite_staff.member_not_found", "Collaboratore non trovato."},
    {InviteMemberJoined, Function, 409, "invite_staff.member_joined",
     "Questo collaboratore ha già effettuato l'accesso: non può essere invitato di nuovo."},
    {InviteMemberOtherAddress, Function, 409, "invite_staff.member_other_address",
     "Questo collaboratore è già collegato a un altro indirizzo email: non può essere invitato con questo."},
    {InviteStoreNotFound, Function, 404, "invite_staff.store_not_found", "Uno dei negozi indicati non esiste."},
    {InviteTooMany, Function, 429, "invite_staff.too_many", "Troppe richieste: riprova tra %1 secondi."},

    {MessageEmailNotSignedIn, Function, 401, "send-email.not_signed_in", "Devi accedere per inviare email."},
    {MessageWhatsAppNotSignedIn, Function, 401, "send-whatsapp.not_signed_in",
     "Devi accedere per inviare messaggi WhatsApp."},
    {MessageBadBody, Function, 400, "messages.bad_body", "Richiesta non valida: serve un oggetto JSON."},
    {MessageBadEmail, Function, 400, "send-email.bad_email", "Indirizzo email non valido: %1"},
    {MessageEmailIncomplete, Function, 400, "send-email.incomplete", "Oggetto o contenuto email mancanti."},
    {MessageEmailMultiline, Function, 400, "send-email.multiline",
     "L'oggetto e l'indirizzo dell'email devono stare su una riga."},
    {MessageEmailNul, Function, 400, "send-email.nul", "Il campo «%1» dell'email non può contenere il carattere NUL."},
    {MessageBadPhone, Function, 400, "send-whatsapp.bad_phone", "Numero di telefono non valido: %1"},
    {MessageEmptyText, Function, 400, "send-whatsapp.empty_text", "Il messaggio non può essere vuoto."},
    {MessageWhatsAppNul, Function, 400, "send-whatsapp.nul",
     "Il campo «%1» del messaggio non può contenere il carattere NUL."},
    {MessageNotStaff, Function, 403, "messages.not_staff",
     "Solo chi lavora per un'azienda può inviare messaggi ai clienti."},
    {MessageTooMany, Function, 429, "messages.too_many", "Troppi messaggi inviati: riprova tra %1 secondi."},
    {MessageDeliveryFailed, Function, 502, "messages.delivery_failed", "%1"},

    {UploadLinkNotSignedIn, Function, 401, "upload_link.not_signed_in",
     "Devi accedere per creare un link di caricamento."},
    {UploadLinkBadParent, Function, 400, "upload_link.bad_parent",
     "Richiesta non valida: servono l'azienda, il tipo e l'id della pratica."},
    {UploadLinkOtherCompany, Function, 403, "upload_link.other_company",
     "Puoi caricare file solo nelle pratiche della tua azienda."},
    {UploadNotPost, Function, 405, "upload_attachment.not_post", "Il caricamento si fa solo con una richiesta POST."},
    {UploadLinkRefused, Function, 401, "upload_attachment.link_refused",
     "Il link di caricamento non è valido o è scaduto: inquadra di nuovo il codice QR sul computer."},
    {UploadTooMany, Function, 429, "upload_attachment.too_many",
     "Troppi file per questo link: riprova tra %1 secondi."},
    {UploadNoFileName, Function, 400, "upload_attachment.no_file_name", "Il file non ha un nome."},
    {UploadEmptyFile, Function, 400, "upload_attachment.empty_file", "Il file «%1» è vuoto."},
    {UploadFileTooLarge, Function, 413, "upload_attachment.too_large", "Il file «%1» è troppo grande."},
    {UploadParentRefuses, Function, 422, "upload_attachment.parent_refuses",
     "La pratica di questo link non accetta file."},
    {UploadNotSaved, Function, 422, "upload_attachment.not_saved", "Il file «%1» non è stato salvato."},
});

// Proves at compile time what catalogued() relies on: row i describes the kind whose value is i.
// To add an error, put its row at the same position in the table as its kind has in the enum; the
// array's length follows from the rows, so there is no count to update. Inserting a kind in the
// middle shifts the value of each later one, which is harmless in here but means the bare numbers
// should not be stored or sent anywhere.
constexpr bool inKindOrder()
{
    // Walks the rows by index; being constexpr, the walk costs nothing when the gateway runs, and
    // neither the table nor this function may use anything that needs run-time work.
    for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
        // Catches a row left out, doubled or misplaced. Without the RestInvalidBody row, for
        // example, RestInvalidRange, whose value is 2, would stand at index 1 and the check would
        // fail there. A doubled row fails in the same way: the second copy stands one index past
        // its own value.
        if (static_cast<std::size_t>(kCatalogue[i].kind) != i)
            return false;
    }
    // The loop sees only the rows that exist, so a table cut short at its end would pass it; this
    // line compares the length with the last kind. If that kind had the value 9, the table would
    // need exactly 10 rows. UploadNotSaved is named by hand: when a new kind is put after it in
    // the enum, name the new one here, because the length is measured against the kind named on
    // this line and not against the enum itself.
    return static_cast<std::size_t>(UploadNotSaved) + 1 == kCatalogue.size();
}
// A mismatch stops the build, so catalogued() needs no check of its own when the gateway runs.
// When this fails after an edit, compare the order of the rows with the enum around the last kind
// added, moved or removed.
static_assert(inKindOrder(), "every error kind has its one row, in the order of the enum");

} // namespace

// Gives the whole table in the order of the enum, for code that must go through the errors rather
// than look one up. The position of an entry in the span equals the value of its kind.
std::span<const CataloguedError> errorCatalogue()
{
    // The span is a view and copies nothing. The table has static storage, so the view may be kept
    // for as long as the program runs, and its entries are const.
    return kCatalogue;
}

// Finds the row by using the kind as the index, which the static_assert above makes correct for
// the enumerators in the table. For RestInvalidRange, value 2, it returns the third row: status
// 416 with PGRST103. The reference points into the static table and stays valid, so callers need
// not copy the row.
const CataloguedError &catalogued(ErrorKind kind)
{
    // operator[] does no bounds check. The kind must be one of the enumerators with a row; a
    // number cast to ErrorKind from elsewhere has to be checked against the table's size first, or
    // this reads past the end.
    return kCatalogue[static_cast<std::size_t>(kind)];
}

// Returns the message as the table has it, with its place markers still unfilled; the caller puts
// the values in, usually with QString::arg. For AuthOverEmailRateLimit, arg(30) turns "after %1
// seconds" into "after 30 seconds". Where a row has both %1 and %2, pass the two values in one
// arg() call: with chained calls, a first value that itself contains "%2" would be filled in by
// the second. Rows whose message is just "%1" take their whole text from the caller.
QString catalogueMessage(ErrorKind kind)
{
    // The text must be decoded as UTF-8: the Italian messages contain accented letters and the
    // quotes « and », which take more than one byte each. The result is a new string, so filling
    // in its markers leaves the table untouched.
    return QString::fromUtf8(catalogued(kind).message);
}

// Returns the code alone, which clients can match on while the message may vary with its values.
// Kinds can share one: bad_jwt stands for an unreadable token, a missing sub claim and a sub claim
// that is not a UUID. Code that must tell those apart has to keep the ErrorKind.
QString catalogueCode(ErrorKind kind)
{
    // Latin-1 maps each byte to one character, which is enough because the codes in the table are
    // plain ASCII. Keep new codes so: an accented letter saved as two UTF-8 bytes would come out
    // here as two wrong characters.
    return QString::fromLatin1(catalogued(kind).code);
}

} // namespace korvan::gateway
