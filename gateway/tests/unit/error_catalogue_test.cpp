/*
 * Pins down what a caller sees when the gateway refuses a request. One pair of tests shares a
 * table of expected answers: the first renders each row and compares status, body and headers, the
 * second walks the error catalogue to see that no kind lacks a row. The other pair feeds JSON
 * bodies to parseStaffInvitation, to see which ErrorKind a bad body yields and how a good one is
 * normalised. Table and catalogue must grow together, since a kind added to the catalogue fails
 * the coverage test until a row here renders it.
 */
#include "auth/auth_errors.h"
#include "common/error_catalogue.h"
#include "functions/function_errors.h"
#include "functions/invite_staff.h"
#include "rest/rest_error.h"
#include "storage/storage_error.h"

#include <QJsonArray>
#include <QSet>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

using namespace korvan::gateway;
using enum ErrorKind;

namespace {

// One refusal as it leaves the gateway: its status, its body byte for byte (a legacy auth 5xx's error_id, new on
// every answer, written as <uuid>) and the header that marks it in its service's format, if any.
struct RenderedError
{
    // Must be the same kind that render builds, and nothing but the row itself ties the two
    // together. The wire test uses it to look up the code that labels a failure, and the coverage
    // test collects it to see what has been rendered. A kind may stand in more than one row, as
    // AuthBadJson does for the two auth formats.
    ErrorKind kind;
    // Called by the wire test only, so building the table renders nothing. The arguments inside
    // are picked to be recognisable in the answer: tooLarge("filters", 90, 64) has to give "90
    // filters, at most 64 allowed", so two swapped numbers would show up in the body.
    std::function<HttpResponse()> render;
    // The status of the HTTP answer, which is not always the one told in the body. Storage rows
    // other than StorageInternal answer 400 and carry their own status as a string in statusCode:
    // objectNotFound is a 400 whose body says "404", and accessDenied is a 400 whose body says
    // "403".
    int status;
    // Compared byte for byte, so spacing and key order count. The keys of each row stand in
    // alphabetical order, which is the order QJsonObject keeps them in, and a new key has to be
    // written at its sorted place. A member without a value is written as null where the service
    // sends it, as with details and hint in the REST rows, and not left out.
    const char *body;
    // Which header is expected depends on the service. Auth rows expect x-sb-error-code with the
    // same code as the body. platformError rows expect sb-error-code, whose value may differ from
    // the body's code: 405 in the body goes with METHOD_NOT_ALLOWED in the header. functionRefusal
    // rows expect the CORS header. REST and storage rows leave it empty, except RestJwt, where the
    // double quotes of the message turn into single quotes inside error_description because that
    // value is itself quoted.
    const char *header; // "name: value", or empty
};

// Both catalogue tests read this one table, so covering a new kind takes one more row. The order
// of the rows has no effect on the result: the wire test judges each row by itself, and the
// coverage test only needs the set of kinds.
const std::vector<RenderedError> &renderedErrors()
{
    // A function-local static is built on the first call and then kept, so the returned reference
    // stays valid for the rest of the run. The raw strings need the json delimiter because some
    // bodies hold a closing parenthesis followed by a quote: the RestParse message ends in "column
    // 3)" and would close a plain raw string too early.
    static const std::vector<RenderedError> rows{
        {RestParse, [] { return rest::toResponse(rest::errors::parse("select", "x(", 3, "unexpected end")); }, 400,
         R"json({"code":"PGRST100","details":"unexpected end","hint":null,"message":"\"failed to parse select (x()\" (line 1, column 3)"})json",
         ""},
        {RestInvalidBody, [] { return rest::toResponse(rest::errors::invalidBody("Empty or invalid json")); }, 400,
         R"json({"code":"PGRST102","details":null,"hint":null,"message":"Empty or invalid json"})json", ""},
        {RestInvalidRange,
         [] {
             // The first text becomes message and the second becomes details, while the expected
             // body lists details first because its keys are sorted. Two different sentences are
             // used so that a mix-up of the two would be seen.
             return rest::toResponse(
                 rest::errors::invalidRange("Requested range not satisfiable", "An offset of 5 was requested"));
         },
         416,
         R"json({"code":"PGRST103","details":"An offset of 5 was requested","hint":null,"message":"Requested range not satisfiable"})json",
         ""},
        {RestUnknownColumn, [] { return rest::toResponse(rest::errors::unknownColumn("nope", "stores")); }, 400,
         R"json({"code":"PGRST204","details":null,"hint":null,"message":"Could not find the 'nope' column of 'stores' in the schema cache"})json",
         ""},
        {RestUndefinedColumn, [] { return rest::toResponse(rest::errors::undefinedColumn("nope", "stores")); }, 400,
         R"json({"code":"42703","details":null,"hint":null,"message":"column stores.nope does not exist"})json", ""},
        {RestUnknownRelation, [] { return rest::toResponse(rest::errors::unknownRelation("nope")); }, 404,
         R"json({"code":"42P01","details":null,"hint":null,"message":"relation \"public.nope\" does not exist"})json",
         ""},
        {RestNoRelationship, [] { return rest::toResponse(rest::errors::noRelationship("stores", "kids")); }, 400,
         R"json({"code":"PGRST200","details":"Searched for a foreign key relationship between 'stores' and 'kids' in the schema 'public', but no matches were found.","hint":null,"message":"Could not find a relationship between 'stores' and 'kids' in the schema cache"})json",
         ""},
        {RestAmbiguousEmbed,
         [] {
             // The empty array has to come out as "details":[] and not as the null that other rows
             // show for missing details. The last argument is passed on as the hint, and the two
             // names go into the message in the order given.
             return rest::toResponse(
                 rest::errors::ambiguousEmbed("stores", "kids", QJsonArray{}, "Try changing 'kids'"));
         },
         300,
         R"json({"code":"PGRST201","details":[],"hint":"Try changing 'kids'","message":"Could not embed because more than one relationship was found for 'stores' and 'kids'"})json",
         ""},
        {RestUnknownFunction,
         [] {
             // Two parameter names are passed so that the separator can be seen. They must appear
             // joined as "a, b" twice: in the details after "with parameters", and in the message
             // between the parentheses of public.f(a, b).
             return rest::toResponse(rest::errors::unknownFunction("f", {"a", "b"}));
         },
         404,
         R"json({"code":"PGRST202","details":"Searched for the function public.f with parameters a, b or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.","hint":null,"message":"Could not find the function public.f(a, b) in the schema cache"})json",
         ""},
        {RestUnexposedSchema, [] { return rest::toResponse(rest::errors::unexposedSchema("auth")); }, 406,
         R"json({"code":"PGRST106","details":null,"hint":"Invalid schema: auth","message":"The schema must be one of the following: public"})json",
         ""},
        {RestSingularity, [] { return rest::toResponse(rest::errors::singularity(2)); }, 406,
         R"json({"code":"PGRST116","details":"The result contains 2 rows","hint":null,"message":"JSON object requested, multiple (or no) rows returned"})json",
         ""},
        {RestMissingWhere, [] { return rest::toResponse(rest::errors::missingWhere("DELETE")); }, 400,
         R"json({"code":"21000","details":null,"hint":null,"message":"DELETE requires a WHERE clause"})json", ""},
        {RestLimitWithoutOrder, [] { return rest::toResponse(rest::errors::limitWithoutOrder()); }, 400,
         R"json({"code":"PGRST109","details":null,"hint":"Apply an 'order' using unique column(s)","message":"A 'limit' was applied without an explicit 'order'"})json",
         ""},
        {RestEmbedNotSelected, [] { return rest::toResponse(rest::errors::embedNotSelected("kids")); }, 400,
         R"json({"code":"PGRST108","details":null,"hint":"Verify that 'kids' is included in the 'select' query parameter.","message":"'kids' is not an embedded resource in this request"})json",
         ""},
        {RestInvalidEmbedFilter, [] { return rest::toResponse(rest::errors::invalidEmbedFilter("kids")); }, 400,
         R"json({"code":"PGRST120","details":"Only is null or not is null filters are allowed on embedded resources","hint":null,"message":"Bad operator on the 'kids' embedded resource"})json",
         ""},
        {RestToManyOrder, [] { return rest::toResponse(rest::errors::toManyOrder("stores", "kids")); }, 400,
         R"json({"code":"PGRST118","details":"'stores' and 'kids' do not form a many-to-one or one-to-one relationship","hint":null,"message":"A related order on 'kids' is not possible"})json",
         ""},
        {RestPutFilters, [] { return rest::toResponse(rest::errors::putFilters()); }, 405,
         R"json({"code":"PGRST105","details":null,"hint":null,"message":"Filters must include all and only primary key columns with 'eq' operators"})json",
         ""},
        {RestPutPayload, [] { return rest::toResponse(rest::errors::putPayload()); }, 400,
         R"json({"code":"PGRST115","details":null,"hint":null,"message":"Payload values do not match URL in primary key column(s)"})json",
         ""},
        {RestPutLimits, [] { return rest::toResponse(rest::errors::putLimits()); }, 400,
         R"json({"code":"PGRST114","details":null,"hint":null,"message":"limit/offset querystring parameters are not allowed for PUT"})json",
         ""},
        {RestInvalidPreferences,
         [] {
             // Again two entries, to fix how a list is joined: "x=1" and "y=2" become "x=1, y=2"
             // in the details, in the order given, while the message names neither of them.
             return rest::toResponse(rest::errors::invalidPreferences({"x=1", "y=2"}));
         },
         400,
         R"json({"code":"PGRST122","details":"Invalid preferences: x=1, y=2","hint":null,"message":"Invalid preferences given with handling=strict"})json",
         ""},
        {RestUnsupportedMethod, [] { return rest::toResponse(rest::errors::unsupportedMethod("TRACE")); }, 405,
         R"json({"code":"PGRST117","details":null,"hint":null,"message":"Unsupported HTTP method: TRACE"})json", ""},
        {RestUnsupportedMediaType, [] { return rest::toResponse(rest::errors::unsupportedMediaType("text/csv")); }, 415,
         R"json({"code":"PGRST107","details":null,"hint":null,"message":"None of these media types are available: text/csv"})json",
         ""},
        {RestJwt, [] { return rest::toResponse(rest::errors::jwt("JWT \"expired\"")); }, 401,
         R"json({"code":"PGRST301","details":null,"hint":null,"message":"JWT \"expired\""})json",
         "WWW-Authenticate: Bearer error=\"invalid_token\", error_description=\"JWT 'expired'\""},
        {RestQueryNotText, [] { return rest::toResponse(rest::errors::queryNotText()); }, 400,
         R"json({"code":"22021","details":"The query string holds bytes that are not UTF-8 text, or a NUL.","hint":null,"message":"invalid byte sequence for encoding \"UTF8\""})json",
         ""},
        {RestPoolTimeout,
         [] { return rest::toResponse(rest::errors::unavailable(DbUnavailable::Reason::PoolTimeout)); }, 504,
         R"json({"code":"PGRST003","details":null,"hint":null,"message":"Timed out acquiring connection from connection pool."})json",
         ""},
        {RestStatementTimeout,
         [] { return rest::toResponse(rest::errors::unavailable(DbUnavailable::Reason::TimedOut)); }, 504,
         R"json({"code":"57014","details":null,"hint":null,"message":"canceling statement due to statement timeout"})json",
         ""},
        {RestConnectFailed,
         [] { return rest::toResponse(rest::errors::unavailable(DbUnavailable::Reason::ConnectFailed)); }, 503,
         R"json({"code":"PGRST001","details":null,"hint":null,"message":"Database client error. Retrying the connection."})json",
         ""},
        {RestOutcomeUnknown, [] { return rest::toResponse(rest::errors::outcomeUnknown()); }, 502,
         R"json({"code":"08007","details":"The commit was sent but the database neither confirmed nor refused it in time.","hint":null,"message":"Il database non ha confermato in tempo la modifica, che potrebbe essere avvenuta comunque. Controlla prima di riprovare."})json",
         ""},
        {RestTooLarge, [] { return rest::toResponse(rest::errors::tooLarge("filters", 90, 64)); }, 400,
         R"json({"code":"PGRST100","details":"Too many filters in the query string","hint":"Split the request into smaller ones","message":"The request asks for too much: 90 filters, at most 64 allowed"})json",
         ""},
        {AuthBadJson, [] { return auth::renderAuthError(auth::badJson(), {}); }, 400,
         R"json({"code":400,"error_code":"bad_json","msg":"Could not parse request body as JSON"})json",
         "x-sb-error-code: bad_json"},
        {AuthWeakPassword, [] { return auth::renderAuthError(auth::weakPassword(), {}); }, 422,
         R"json({"code":422,"error_code":"weak_password","msg":"Password should be at least 6 characters.","weak_password":{"reasons":["length"]}})json",
         "x-sb-error-code: weak_password"},
        {AuthPasswordTooLong, [] { return auth::renderAuthError(auth::authError(AuthPasswordTooLong), {}); }, 422,
         R"json({"code":422,"error_code":"validation_failed","msg":"Password cannot be longer than 72 characters"})json",
         "x-sb-error-code: validation_failed"},
        {AuthInvalidEmail, [] { return auth::renderAuthError(auth::authError(AuthInvalidEmail), {}); }, 400,
         R"json({"code":400,"error_code":"validation_failed","msg":"Unable to validate email address: invalid format"})json",
         "x-sb-error-code: validation_failed"},
        {AuthNotAdmin, [] { return auth::renderAuthError(auth::authError(AuthNotAdmin), {}); }, 403,
         R"json({"code":403,"error_code":"not_admin","msg":"User not allowed"})json", "x-sb-error-code: not_admin"},
        {AuthUserNotFound, [] { return auth::renderAuthError(auth::authError(AuthUserNotFound), {}); }, 404,
         R"json({"code":404,"error_code":"user_not_found","msg":"User not found"})json",
         "x-sb-error-code: user_not_found"},
        {AuthEmailExists, [] { return auth::renderAuthError(auth::authError(AuthEmailExists), {}); }, 422,
         R"json({"code":422,"error_code":"email_exists","msg":"A user with this email address has already been registered"})json",
         "x-sb-error-code: email_exists"},
        {AuthOtpExpired, [] { return auth::renderAuthError(auth::authError(AuthOtpExpired), {}); }, 403,
         R"json({"code":403,"error_code":"otp_expired","msg":"Token has expired or is invalid"})json",
         "x-sb-error-code: otp_expired"},
        {AuthOverEmailRateLimit, [] { return auth::renderAuthError(auth::overEmailRateLimit(42), {}); }, 429,
         R"json({"code":429,"error_code":"over_email_send_rate_limit","msg":"For security purposes, you can only request this after 42 seconds."})json",
         "x-sb-error-code: over_email_send_rate_limit"},
        {AuthOverRequestRateLimit, [] { return auth::renderAuthError(auth::authError(AuthOverRequestRateLimit), {}); },
         429, R"json({"code":429,"error_code":"over_request_rate_limit","msg":"Request rate limit reached"})json",
         "x-sb-error-code: over_request_rate_limit"},
        {AuthMetadataTooLarge, [] { return auth::renderAuthError(auth::metadataTooLarge(512), {}); }, 400,
         R"json({"code":400,"error_code":"validation_failed","msg":"User metadata cannot be larger than 512 bytes"})json",
         "x-sb-error-code: validation_failed"},
        {AuthRedirectTooLong, [] { return auth::renderAuthError(auth::redirectTooLong(4096), {}); }, 400,
         R"json({"code":400,"error_code":"validation_failed","msg":"redirect_to cannot be longer than 4096 characters"})json",
         "x-sb-error-code: validation_failed"},
        {AuthNotFound, [] { return auth::renderAuthError(auth::authError(AuthNotFound), {}); }, 404,
         R"json({"code":404,"error_code":"not_found","msg":"Not Found"})json", "x-sb-error-code: not_found"},
        {AuthNoAuthorization, [] { return auth::renderAuthError(auth::authError(AuthNoAuthorization), {}); }, 401,
         R"json({"code":401,"error_code":"no_authorization","msg":"This endpoint requires a valid Bearer token"})json",
         "x-sb-error-code: no_authorization"},
        {AuthUnreadableJwt,
         [] {
             // This kind's catalogue text has a gap for the reason, so the row fills it before the
             // error is built: arg puts "token is expired" after "verify signature, ". The
             // two-argument form of authError carries the finished text, whereas rows with a fixed
             // message pass the kind alone.
             return auth::renderAuthError(
                 auth::authError(AuthUnreadableJwt, catalogueMessage(AuthUnreadableJwt).arg("token is expired")), {});
         },
         403,
         R"json({"code":403,"error_code":"bad_jwt","msg":"invalid JWT: unable to parse or verify signature, token is expired"})json",
         "x-sb-error-code: bad_jwt"},
        {AuthMissingSubClaim, [] { return auth::renderAuthError(auth::authError(AuthMissingSubClaim), {}); }, 403,
         R"json({"code":403,"error_code":"bad_jwt","msg":"invalid claim: missing sub claim"})json",
         "x-sb-error-code: bad_jwt"},
        {AuthSubClaimNotUuid, [] { return auth::renderAuthError(auth::authError(AuthSubClaimNotUuid), {}); }, 403,
         R"json({"code":403,"error_code":"bad_jwt","msg":"invalid claim: sub claim must be a UUID"})json",
         "x-sb-error-code: bad_jwt"},
        {AuthTokenUserMissing, [] { return auth::renderAuthError(auth::authError(AuthTokenUserMissing), {}); }, 403,
         R"json({"code":403,"error_code":"user_not_found","msg":"User from sub claim in JWT does not exist"})json",
         "x-sb-error-code: user_not_found"},
        {AuthTokenSessionMissing, [] { return auth::renderAuthError(auth::authError(AuthTokenSessionMissing), {}); },
         403,
         R"json({"code":403,"error_code":"session_not_found","msg":"Session from session_id claim in JWT does not exist"})json",
         "x-sb-error-code: session_not_found"},
        {AuthUnsupportedGrant, [] { return auth::renderAuthError(auth::authError(AuthUnsupportedGrant), {}); }, 400,
         R"json({"code":400,"error_code":"validation_failed","msg":"unsupported_grant_type"})json",
         "x-sb-error-code: validation_failed"},
        {AuthMissingEmailOrPhone, [] { return auth::renderAuthError(auth::authError(AuthMissingEmailOrPhone), {}); },
         400, R"json({"code":400,"error_code":"validation_failed","msg":"missing email or phone"})json",
         "x-sb-error-code: validation_failed"},
        {AuthInvalidCredentials, [] { return auth::renderAuthError(auth::authError(AuthInvalidCredentials), {}); }, 400,
         R"json({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})json",
         "x-sb-error-code: invalid_credentials"},
        {AuthEmailNotConfirmed, [] { return auth::renderAuthError(auth::authError(AuthEmailNotConfirmed), {}); }, 400,
         R"json({"code":400,"error_code":"email_not_confirmed","msg":"Email not confirmed"})json",
         "x-sb-error-code: email_not_confirmed"},
        {AuthUserBanned, [] { return auth::renderAuthError(auth::authError(AuthUserBanned), {}); }, 400,
         R"json({"code":400,"error_code":"user_banned","msg":"User is banned"})json", "x-sb-error-code: user_banned"},
        {AuthRefreshTokenNotFound, [] { return auth::renderAuthError(auth::authError(AuthRefreshTokenNotFound), {}); },
         400,
         R"json({"code":400,"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token: Refresh Token Not Found"})json",
         "x-sb-error-code: refresh_token_not_found"},
        {AuthRefreshTokenUsed, [] { return auth::renderAuthError(auth::authError(AuthRefreshTokenUsed), {}); }, 400,
         R"json({"code":400,"error_code":"refresh_token_already_used","msg":"Invalid Refresh Token: Already Used"})json",
         "x-sb-error-code: refresh_token_already_used"},
        {AuthSessionNotFound, [] { return auth::renderAuthError(auth::authError(AuthSessionNotFound), {}); }, 400,
         R"json({"code":400,"error_code":"session_not_found","msg":"Session not found"})json",
         "x-sb-error-code: session_not_found"},
        {AuthSignupNeedsPassword, [] { return auth::renderAuthError(auth::authError(AuthSignupNeedsPassword), {}); },
         400, R"json({"code":400,"error_code":"validation_failed","msg":"Signup requires a valid password"})json",
         "x-sb-error-code: validation_failed"},
        {AuthUserAlreadyExists, [] { return auth::renderAuthError(auth::authError(AuthUserAlreadyExists), {}); }, 422,
         R"json({"code":422,"error_code":"user_already_exists","msg":"User already registered"})json",
         "x-sb-error-code: user_already_exists"},
        {AuthUnsupportedLogoutScope,
         [] {
             // The quotes around the scope belong to the message and not to the argument, so
             // arg("all") gives "all" in quotes, and JSON then escapes them. In the raw string
             // below, the backslashes are therefore real characters of the expected body.
             return auth::renderAuthError(
                 auth::authError(AuthUnsupportedLogoutScope, catalogueMessage(AuthUnsupportedLogoutScope).arg("all")),
                 {});
         },
         400, R"json({"code":400,"error_code":"validation_failed","msg":"Unsupported logout scope \"all\""})json",
         "x-sb-error-code: validation_failed"},
        {AuthSamePassword, [] { return auth::renderAuthError(auth::authError(AuthSamePassword), {}); }, 422,
         R"json({"code":422,"error_code":"same_password","msg":"New password should be different from the old password."})json",
         "x-sb-error-code: same_password"},
        {AuthUserIdNotUuid, [] { return auth::renderAuthError(auth::authError(AuthUserIdNotUuid), {}); }, 400,
         R"json({"code":400,"error_code":"validation_failed","msg":"user_id must be an UUID"})json",
         "x-sb-error-code: validation_failed"},
        {AuthBadBanDuration, [] { return auth::renderAuthError(auth::authError(AuthBadBanDuration), {}); }, 400,
         R"json({"code":400,"error_code":"validation_failed","msg":"invalid format for ban duration"})json",
         "x-sb-error-code: validation_failed"},
        {AuthBadLinkType, [] { return auth::renderAuthError(auth::authError(AuthBadLinkType), {}); }, 400,
         R"json({"code":400,"error_code":"validation_failed","msg":"Invalid or unsupported link type"})json",
         "x-sb-error-code: validation_failed"},
        {AuthLinkUserNotFound, [] { return auth::renderAuthError(auth::authError(AuthLinkUserNotFound), {}); }, 404,
         R"json({"code":404,"error_code":"user_not_found","msg":"User with this email not found"})json",
         "x-sb-error-code: user_not_found"},
        {AuthVerifyNeedsType, [] { return auth::renderAuthError(auth::authError(AuthVerifyNeedsType), {}); }, 400,
         R"json({"code":400,"error_code":"validation_failed","msg":"Verify requires a verification type"})json",
         "x-sb-error-code: validation_failed"},
        {AuthVerifyNeedsToken, [] { return auth::renderAuthError(auth::authError(AuthVerifyNeedsToken), {}); }, 400,
         R"json({"code":400,"error_code":"validation_failed","msg":"Verify requires a token or a token hash"})json",
         "x-sb-error-code: validation_failed"},
        {AuthNulCharacter,
         [] {
             // Here the gap is at the start of the sentence, so the field name opens it:
             // arg("password") gives "password cannot contain a NUL character". The rows for NUL,
             // control and invisible characters share status 400 and the code validation_failed,
             // and only the message tells a client which rule was broken.
             return auth::renderAuthError(
                 auth::authError(AuthNulCharacter, catalogueMessage(AuthNulCharacter).arg("password")), {});
         },
         400,
         R"json({"code":400,"error_code":"validation_failed","msg":"password cannot contain a NUL character"})json",
         "x-sb-error-code: validation_failed"},
        {AuthControlCharacter,
         [] {
             // Uses another field name than the NUL row, which shows that the name in the message
             // comes from the argument and is not fixed in the catalogue text.
             return auth::renderAuthError(
                 auth::authError(AuthControlCharacter, catalogueMessage(AuthControlCharacter).arg("phone")), {});
         },
         400,
         R"json({"code":400,"error_code":"validation_failed","msg":"phone cannot contain control characters"})json",
         "x-sb-error-code: validation_failed"},
        {AuthInvisibleCharacter,
         [] {
             // A third field name, for the kind that covers format characters and line separators.
             // These are not control characters, so they get a message of their own.
             return auth::renderAuthError(
                 auth::authError(AuthInvisibleCharacter, catalogueMessage(AuthInvisibleCharacter).arg("email")), {});
         },
         400,
         R"json({"code":400,"error_code":"validation_failed","msg":"email cannot contain format characters or line separators"})json",
         "x-sb-error-code: validation_failed"},
        {AuthUnexpected, [] { return auth::renderAuthError(auth::authError(AuthUnexpected), {}); }, 500,
         R"json({"code":500,"error_code":"unexpected_failure","error_id":"<uuid>","msg":"Unexpected failure, please try again"})json",
         "x-sb-error-code: unexpected_failure"},
        {StorageObjectNotFound, [] { return storage::StorageError::objectNotFound().toResponse(); }, 400,
         R"json({"code":"NoSuchKey","error":"not_found","message":"Object not found","statusCode":"404"})json", ""},
        {StorageBucketNotFound, [] { return storage::StorageError::bucketNotFound().toResponse(); }, 400,
         R"json({"code":"NoSuchBucket","error":"Bucket not found","message":"Bucket not found","statusCode":"404"})json",
         ""},
        {StorageDuplicate, [] { return storage::StorageError::duplicate().toResponse(); }, 400,
         R"json({"code":"Duplicate","error":"Duplicate","message":"The resource already exists","statusCode":"409"})json",
         ""},
        {StorageAccessDenied,
         [] { return storage::StorageError::accessDenied("new row violates row-level security policy").toResponse(); },
         400,
         R"json({"code":"Unauthorized","error":"Unauthorized","message":"new row violates row-level security policy","statusCode":"403"})json",
         ""},
        {StorageInvalidKey, [] { return storage::StorageError::invalidKey("a//b").toResponse(); }, 400,
         R"json({"code":"InvalidKey","error":"Invalid Input","message":"Invalid key: a//b","statusCode":"400"})json",
         ""},
        {StorageInvalidBucketName, [] { return storage::StorageError::invalidBucketName("B!").toResponse(); }, 400,
         R"json({"code":"InvalidBucketName","error":"Invalid Input","message":"Bucket name invalid: B!","statusCode":"400"})json",
         ""},
        {StorageInvalidRequest,
         [] { return storage::StorageError::invalidRequest("expiresIn must be positive").toResponse(); }, 400,
         R"json({"code":"InvalidRequest","error":"Bad Request","message":"expiresIn must be positive","statusCode":"400"})json",
         ""},
        {StorageInvalidJwt, [] { return storage::StorageError::invalidJwt("jwt expired").toResponse(); }, 400,
         R"json({"code":"InvalidJWT","error":"InvalidJWT","message":"jwt expired","statusCode":"400"})json", ""},
        {StorageInvalidBearer, [] { return storage::StorageError::invalidBearer("invalid signature").toResponse(); },
         400,
         R"json({"code":"InvalidJWT","error":"Unauthorized","message":"invalid signature","statusCode":"403"})json",
         ""},
        {StorageInvalidSignature, [] { return storage::StorageError::invalidSignature().toResponse(); }, 400,
         R"json({"code":"InvalidSignature","error":"InvalidSignature","message":"The url and token do not match","statusCode":"400"})json",
         ""},
        {StorageEntityTooLarge, [] { return storage::StorageError::entityTooLarge().toResponse(); }, 400,
         R"json({"code":"EntityTooLarge","error":"Payload too large","message":"The object exceeded the maximum allowed size","statusCode":"413"})json",
         ""},
        {StorageInvalidMimeType, [] { return storage::StorageError::invalidMimeType("text/x").toResponse(); }, 400,
         R"json({"code":"InvalidMimeType","error":"invalid_mime_type","message":"mime type text/x is not supported","statusCode":"415"})json",
         ""},
        {StorageRouteNotFound, [] { return storage::StorageError::routeNotFound("GET", "/nope").toResponse(); }, 400,
         R"json({"code":"NotFound","error":"Not Found","message":"Route GET:/nope not found","statusCode":"404"})json",
         ""},
        {StorageInternal, [] { return storage::StorageError::internal("disk").toResponse(); }, 500,
         R"json({"code":"InternalError","error":"Internal","message":"disk","statusCode":"500"})json", ""},
        {FunctionNotFound, [] { return functions::platformError(FunctionNotFound); }, 404,
         R"json({"code":"NOT_FOUND","message":"Requested function was not found"})json", "sb-error-code: NOT_FOUND"},
        {FunctionMethodNotAllowed, [] { return functions::platformError(FunctionMethodNotAllowed); }, 405,
         R"json({"code":405,"message":"Method not allowed"})json", "sb-error-code: METHOD_NOT_ALLOWED"},
        {FunctionMissingAuthorization, [] { return functions::platformError(FunctionMissingAuthorization); }, 401,
         R"json({"code":401,"message":"Missing authorization header"})json",
         "sb-error-code: UNAUTHORIZED_NO_AUTH_HEADER"},
        {FunctionInvalidJwt, [] { return functions::platformError(FunctionInvalidJwt); }, 401,
         R"json({"code":401,"message":"Invalid JWT"})json", "sb-error-code: UNAUTHORIZED_LEGACY_JWT"},
        {FunctionWorkerError, [] { return functions::platformError(FunctionWorkerError); }, 500,
         R"json({"code":"WORKER_ERROR","message":"Function exited due to an error (please check logs)"})json",
         "sb-error-code: WORKER_ERROR"},
        {ResetPasswordBadBody, [] { return functions::functionRefusal(ResetPasswordBadBody); }, 400,
         R"json({"error":"Richiesta non valida: serve un oggetto JSON con il campo \"email\"."})json",
         "Access-Control-Allow-Origin: *"},
        {ResetPasswordBadEmail, [] { return functions::functionRefusal(ResetPasswordBadEmail); }, 400,
         R"json({"error":"Indirizzo email non valido."})json", "Access-Control-Allow-Origin: *"},
        {ResetPasswordTooMany, [] { return functions::functionRefusal(ResetPasswordTooMany, "30"); }, 429,
         R"json({"error":"Troppe richieste: riprova tra 30 secondi."})json", "Access-Control-Allow-Origin: *"},
        {InviteNotSignedIn, [] { return functions::functionRefusal(InviteNotSignedIn); }, 401,
         R"json({"error":"Devi accedere per invitare un collega."})json", "Access-Control-Allow-Origin: *"},
        {InviteBadBody, [] { return functions::functionRefusal(InviteBadBody); }, 400,
         R"json({"error":"Richiesta non valida: serve il collaboratore da invitare."})json",
         "Access-Control-Allow-Origin: *"},
        {InviteMissingEmail, [] { return functions::functionRefusal(InviteMissingEmail); }, 400,
         R"json({"error":"L'indirizzo email è obbligatorio per invitare un collega."})json",
         "Access-Control-Allow-Origin: *"},
        {InviteBadEmail, [] { return functions::functionRefusal(InviteBadEmail); }, 400,
         R"json({"error":"L'indirizzo email non è valido."})json", "Access-Control-Allow-Origin: *"},
        {InviteBadMember, [] { return functions::functionRefusal(InviteBadMember); }, 400,
         R"json({"error":"Il collaboratore indicato non è valido."})json", "Access-Control-Allow-Origin: *"},
        {InviteBadStore, [] { return functions::functionRefusal(InviteBadStore); }, 400,
         R"json({"error":"Uno dei negozi indicati non è valido."})json", "Access-Control-Allow-Origin: *"},
        {InviteNulCharacter, [] { return functions::functionRefusal(InviteNulCharacter, "name"); }, 400,
         R"json({"error":"Il campo «name» non può contenere il carattere NUL."})json",
         "Access-Control-Allow-Origin: *"},
        {InviteBadPhone, [] { return functions::functionRefusal(InviteBadPhone); }, 400,
         R"json({"error":"Il numero di telefono non può contenere caratteri di controllo."})json",
         "Access-Control-Allow-Origin: *"},
        {InviteBadName, [] { return functions::functionRefusal(InviteBadName); }, 400,
         R"json({"error":"Il nome non può contenere caratteri di controllo."})json", "Access-Control-Allow-Origin: *"},
        {InviteBadJobTitle, [] { return functions::functionRefusal(InviteBadJobTitle); }, 400,
         R"json({"error":"La qualifica non può contenere caratteri di controllo."})json",
         "Access-Control-Allow-Origin: *"},
        {InviteNotAllowed, [] { return functions::functionRefusal(InviteNotAllowed); }, 403,
         R"json({"error":"Solo il titolare, un amministratore o un manager dell'azienda può invitare colleghi."})json",
         "Access-Control-Allow-Origin: *"},
        {InviteAdminNotAllowed, [] { return functions::functionRefusal(InviteAdminNotAllowed); }, 403,
         R"json({"error":"Solo il titolare o un amministratore dell'azienda può nominare un amministratore."})json",
         "Access-Control-Allow-Origin: *"},
        {InviteOtherCompany, [] { return functions::functionRefusal(InviteOtherCompany); }, 409,
         R"json({"error":"Questo indirizzo email appartiene già a un collaboratore di un'altra azienda: non può essere invitato."})json",
         "Access-Control-Allow-Origin: *"},
        {InviteMemberNotFound, [] { return functions::functionRefusal(InviteMemberNotFound); }, 404,
         R"json({"error":"Collaboratore non trovato."})json", "Access-Control-Allow-Origin: *"},
        {InviteMemberJoined, [] { return functions::functionRefusal(InviteMemberJoined); }, 409,
         R"json({"error":"Questo collaboratore ha già effettuato l'accesso: non può essere invitato di nuovo."})json",
         "Access-Control-Allow-Origin: *"},
        {InviteMemberOtherAddress, [] { return functions::functionRefusal(InviteMemberOtherAddress); }, 409,
         R"json({"error":"Questo collaboratore è già collegato a un altro indirizzo email: non può essere invitato con questo."})json",
         "Access-Control-Allow-Origin: *"},
        {InviteStoreNotFound, [] { return functions::functionRefusal(InviteStoreNotFound); }, 404,
         R"json({"error":"Uno dei negozi indicati non esiste."})json", "Access-Control-Allow-Origin: *"},
        {InviteTooMany, [] { return functions::functionRefusal(InviteTooMany, "30"); }, 429,
         R"json({"error":"Troppe richieste: riprova tra 30 secondi."})json", "Access-Control-Allow-Origin: *"},
        {MessageEmailNotSignedIn, [] { return functions::functionRefusal(MessageEmailNotSignedIn); }, 401,
         R"json({"error":"Devi accedere per inviare email."})json", "Access-Control-Allow-Origin: *"},
        {MessageWhatsAppNotSignedIn, [] { return functions::functionRefusal(MessageWhatsAppNotSignedIn); }, 401,
         R"json({"error":"Devi accedere per inviare messaggi WhatsApp."})json", "Access-Control-Allow-Origin: *"},
        {MessageBadBody, [] { return functions::functionRefusal(MessageBadBody); }, 400,
         R"json({"error":"Richiesta non valida: serve un oggetto JSON."})json", "Access-Control-Allow-Origin: *"},
        {MessageBadEmail, [] { return functions::functionRefusal(MessageBadEmail, "nobody@"); }, 400,
         R"json({"error":"Indirizzo email non valido: nobody@"})json", "Access-Control-Allow-Origin: *"},
        {MessageEmailIncomplete, [] { return functions::functionRefusal(MessageEmailIncomplete); }, 400,
         R"json({"error":"Oggetto o contenuto email mancanti."})json", "Access-Control-Allow-Origin: *"},
        {MessageEmailMultiline, [] { return functions::functionRefusal(MessageEmailMultiline); }, 400,
         R"json({"error":"L'oggetto e l'indirizzo dell'email devono stare su una riga."})json",
         "Access-Control-Allow-Origin: *"},
        {MessageEmailNul, [] { return functions::functionRefusal(MessageEmailNul, "html"); }, 400,
         R"json({"error":"Il campo «html» dell'email non può contenere il carattere NUL."})json",
         "Access-Control-Allow-Origin: *"},
        {MessageBadPhone, [] { return functions::functionRefusal(MessageBadPhone, "12"); }, 400,
         R"json({"error":"Numero di telefono non valido: 12"})json", "Access-Control-Allow-Origin: *"},
        {MessageEmptyText, [] { return functions::functionRefusal(MessageEmptyText); }, 400,
         R"json({"error":"Il messaggio non può essere vuoto."})json", "Access-Control-Allow-Origin: *"},
        {MessageWhatsAppNul, [] { return functions::functionRefusal(MessageWhatsAppNul, "message"); }, 400,
         R"json({"error":"Il campo «message» del messaggio non può contenere il carattere NUL."})json",
         "Access-Control-Allow-Origin: *"},
        {MessageNotStaff, [] { return functions::functionRefusal(MessageNotStaff); }, 403,
         R"json({"error":"Solo chi lavora per un'azienda può inviare messaggi ai clienti."})json",
         "Access-Control-Allow-Origin: *"},
        {MessageTooMany, [] { return functions::functionRefusal(MessageTooMany, "30"); }, 429,
         R"json({"error":"Troppi messaggi inviati: riprova tra 30 secondi."})json", "Access-Control-Allow-Origin: *"},
        {MessageDeliveryFailed, [] { return functions::functionRefusal(MessageDeliveryFailed, "SMTP 554"); }, 502,
         R"json({"error":"SMTP 554"})json", "Access-Control-Allow-Origin: *"},
        {UploadLinkNotSignedIn, [] { return functions::functionRefusal(UploadLinkNotSignedIn); }, 401,
         R"json({"error":"Devi accedere per creare un link di caricamento."})json", "Access-Control-Allow-Origin: *"},
        {UploadLinkBadParent, [] { return functions::functionRefusal(UploadLinkBadParent); }, 400,
         R"json({"error":"Richiesta non valida: servono l'azienda, il tipo e l'id della pratica."})json",
         "Access-Control-Allow-Origin: *"},
        {UploadLinkOtherCompany, [] { return functions::functionRefusal(UploadLinkOtherCompany); }, 403,
         R"json({"error":"Puoi caricare file solo nelle pratiche della tua azienda."})json",
         "Access-Control-Allow-Origin: *"},
        {UploadNotPost, [] { return functions::functionRefusal(UploadNotPost); }, 405,
         R"json({"error":"Il caricamento si fa solo con una richiesta POST."})json", "Access-Control-Allow-Origin: *"},
        {UploadLinkRefused, [] { return functions::functionRefusal(UploadLinkRefused); }, 401,
         R"json({"error":"Il link di caricamento non è valido o è scaduto: inquadra di nuovo il codice QR sul computer."})json",
         "Access-Control-Allow-Origin: *"},
        {UploadTooMany, [] { return functions::functionRefusal(UploadTooMany, "30"); }, 429,
         R"json({"error":"Troppi file per questo link: riprova tra 30 secondi."})json",
         "Access-Control-Allow-Origin: *"},
        {UploadNoFileName, [] { return functions::functionRefusal(UploadNoFileName); }, 400,
         R"json({"error":"Il file non ha un nome."})json", "Access-Control-Allow-Origin: *"},
        {UploadEmptyFile, [] { return functions::functionRefusal(UploadEmptyFile, "foto.jpg"); }, 400,
         R"json({"error":"Il file «foto.jpg» è vuoto."})json", "Access-Control-Allow-Origin: *"},
        {UploadFileTooLarge, [] { return functions::functionRefusal(UploadFileTooLarge, "foto.jpg"); }, 413,
         R"json({"error":"Il file «foto.jpg» è troppo grande."})json", "Access-Control-Allow-Origin: *"},
        {UploadParentRefuses, [] { return functions::functionRefusal(UploadParentRefuses); }, 422,
         R"json({"error":"La pratica di questo link non accetta file."})json", "Access-Control-Allow-Origin: *"},
        {UploadNotSaved, [] { return functions::functionRefusal(UploadNotSaved, "foto.jpg"); }, 422,
         R"json({"error":"Il file «foto.jpg» non è stato salvato."})json", "Access-Control-Allow-Origin: *"},
        {AuthBadJson, [] { return auth::renderAuthError(auth::badJson(), "2024-01-01"); }, 400,
         R"json({"code":"bad_json","message":"Could not parse request body as JSON"})json",
         "x-sb-error-code: bad_json"},
        {AuthWeakPassword, [] { return auth::renderAuthError(auth::weakPassword(), "2024-01-01"); }, 422,
         R"json({"code":"weak_password","message":"Password should be at least 6 characters.","weak_password":{"reasons":["length"]}})json",
         "x-sb-error-code: weak_password"},
        {AuthUnexpected, [] { return auth::renderAuthError(auth::authError(AuthUnexpected), "2024-01-01"); }, 500,
         R"json({"code":"unexpected_failure","message":"Unexpected failure, please try again"})json",
         "x-sb-error-code: unexpected_failure"},
    };
    // The last three rows render AuthBadJson, AuthWeakPassword and AuthUnexpected a second time,
    // with "2024-01-01" where the earlier rows pass an empty value. In this format code holds the
    // name instead of the status number, error_code is gone and msg is called message:
    // {"code":400,"error_code":"bad_json","msg":...} turns into {"code":"bad_json","message":...}.
    // Status and header stay as they were, and AuthUnexpected carries no error_id.
    return rows;
}

// The body with a legacy 5xx's fresh error_id put back to the placeholder the table writes.
QByteArray comparableBody(const QByteArray &body)
{
    // Input that is not a JSON object gives an empty object here, so it has no error_id and leaves
    // through the next return unchanged. A broken body thus reaches the comparison as it was sent,
    // and the failure prints its real bytes.
    QJsonObject object = QJsonDocument::fromJson(body).object();
    // Hands back the original bytes and not a copy written out again by Qt. That is what keeps the
    // comparison exact for spacing, key order and escapes, all of which a round trip through
    // QJsonDocument could even out.
    if (!object.contains(QStringLiteral("error_id")))
        return body;
    // The id is checked before the placeholder hides it, or an answer with an empty or made-up id
    // would look right. A value that is not a string fails too, because toString then gives no
    // text to parse. The text returned starts with a plain word while each expected body starts
    // with a brace, so it can never match a row, and the failure message shows the whole body.
    if (QUuid::fromString(object.value(QStringLiteral("error_id")).toString()).isNull())
        return "error_id is not a UUID: " + body;
    // The key exists already, so insert replaces its value and the set of members stays the same.
    // An error_id in an answer that should have none is not hidden by this: the placeholder
    // remains in the body and differs from a row that does not list it.
    object.insert(QStringLiteral("error_id"), QStringLiteral("<uuid>"));
    // Compact output has no spaces or line breaks, which is how the table writes its bodies. The
    // keys come out sorted, so error_id lands between error_code and msg, just as in the legacy
    // AuthUnexpected row.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Each row is rendered and then checked in four steps: status, body, content type and, where the
// row names one, the service's header. The checks are EXPECT and not ASSERT, so one wrong answer
// does not hide the rows after it and a single run lists them all.
TEST(ErrorCatalogue, EveryErrorKeepsItsServicesWireFormat)
{
    for (const RenderedError &row : renderedErrors()) {
        // Used only to label failures. The label may not point at a single row, since the bodies
        // of AuthInvalidEmail and AuthBadBanDuration, for one, both carry validation_failed. The
        // expected body printed beside it tells such rows apart.
        const QByteArray code = catalogued(row.kind).code;
        // Rendered once and kept, so that all the checks below look at the same answer. A second
        // call would build a new one, with another error_id in the case of a legacy auth 5xx.
        const HttpResponse response = row.render();
        // constData gives the stream a plain C string, which gtest can print as text; QByteArray
        // has no standard stream operator of its own.
        EXPECT_EQ(response.status, row.status) << code.constData();
        EXPECT_EQ(comparableBody(response.body), QByteArray(row.body)) << code.constData();
        // Has no column in the table because the same value is required of each row, whatever
        // service it belongs to. The charset is part of the comparison.
        EXPECT_EQ(response.header("content-type"), "application/json; charset=utf-8") << code.constData();
        const QByteArray header(row.header);
        // An empty text has no separator to find: indexOf would return -1, and the lines below
        // would then ask the response for a header without a name.
        if (!header.isEmpty()) {
            // The first separator splits name from value, so a later one would stay inside the
            // value. For "x-sb-error-code: bad_json" the colon is at 15: the name is the first 15
            // characters, and the value starts at 17, past the colon and the space.
            const qsizetype colon = header.indexOf(": ");
            // The name is lowered to the form used for "content-type" above, which lets the table
            // keep the usual spelling: "WWW-Authenticate" is looked up as "www-authenticate". The
            // value is compared as written, so its case does matter.
            EXPECT_EQ(response.header(header.left(colon).toLower()), header.mid(colon + 2)) << code.constData();
        }
    }
}

// Starts from the catalogue and not from the table. The wire test sees only the rows that exist
// and would still pass if a new kind had none; this test is the one that notices the gap.
TEST(ErrorCatalogue, EveryKindHasItsRowAndItsRenderedAnswer)
{
    // A set fits because a kind with two rows, such as AuthWeakPassword, needs to count only once.
    // The rows are not rendered here, only their kinds are read.
    QSet<ErrorKind> rendered;
    for (const RenderedError &row : renderedErrors())
        rendered.insert(row.kind);
    // The entry has to be bound by reference: the first check below compares its address with that
    // of the looked-up entry, and a loop copy would have an address of its own.
    for (const CataloguedError &entry : errorCatalogue()) {
        // Comparing addresses asks more than comparing contents: the lookup must lead back to this
        // very entry. If two entries had the same kind, the lookup could return only one of them
        // and the check would fail for the other. It would also fail if the lookup led from this
        // kind to a neighbouring entry.
        EXPECT_EQ(&catalogued(entry.kind), &entry) << entry.code;
        // When this fails, the cure is a row in renderedErrors for the kind whose code is printed.
        // Giving the new row the right kind but another error's render would satisfy this check,
        // and only the expected body would then reveal it.
        EXPECT_TRUE(rendered.contains(entry.kind)) << entry.code << " has no rendered answer in the table";
        // A default QByteArray equals any other of length zero, so the message needs at least one
        // character. This holds as well for MessageDeliveryFailed, whose rendered text in the
        // table is nothing but the argument passed to it.
        EXPECT_NE(QByteArray(entry.message), QByteArray()) << entry.code;
    }
}

// Calls the parser alone, with no database or mail involved. Each refused body has a single fault,
// and the last row shows that an email by itself is enough, so a refusal can be traced to the one
// field that is wrong. The rows also fix which kind belongs to which field: a bad id is
// InviteBadMember, a bad store id InviteBadStore.
TEST(InviteStaff, BodyIsCheckedBeforeAnythingIsStored)
{
    struct Case
    {
        // JSON source text, not yet parsed, which also serves as the label when the row fails.
        const char *body;
        // Left empty for a body that must be accepted.
        std::optional<ErrorKind> refusal;
    };
    const Case cases[] = {
        {"[]", InviteBadBody},
        {R"({"name":"Anna"})", InviteMissingEmail},
        {R"({"email":"anna"})", InviteBadEmail},
        {R"({"email":"anna@example.com","id":"42"})", InviteBadMember},
        {R"({"email":"anna@example.com","store_ids":["not-a-store"]})", InviteBadStore},
        {R"({"email":"anna\u0001@example.com"})", InviteBadEmail},
        {R"({"email":"anna@example.com","phone_number":"333\u001b1234567"})", InviteBadPhone},
        {R"({"email":"anna@example.com","name":"Anna\nRossi"})", InviteBadName},
        {R"({"email":"anna@example.com","name":"Anna\u001b[2J"})", InviteBadName},
        {R"({"email":"anna@example.com","job_title":"Cassa\r\nTitolare"})", InviteBadJobTitle},
        {R"({"email":"anna\u200b@example.com"})", InviteBadEmail},
        {R"({"email":"anna@example.com","id":"00000000-0000-4000-8000-000000000001x"})", InviteBadMember},
        {R"({"email":"anna@example.com","store_ids":["00000000-0000-4000-8000-000000000001 "]})", InviteBadStore},
        {R"({"email":"anna@example.com"})", std::nullopt},
    };
    for (const Case &c : cases) {
        // Text that is not valid JSON gives a null document, for which isObject is false, so it
        // would take the same path as the "[]" row.
        const QJsonDocument document = QJsonDocument::fromJson(c.body);
        // The parser gets an empty optional when the body is not an object. The isObject test is
        // needed because object() on an array returns an empty object: "[]" would then arrive as
        // an object with no email, and not as a body of the wrong kind, which has to give
        // InviteBadBody. The type is spelled out since a plain QJsonObject and nullopt have no
        // common type for the conditional.
        const std::optional<QJsonObject> body =
            document.isObject() ? std::optional<QJsonObject>(document.object()) : std::nullopt;
        // The result holds either the invitation or the kind of refusal, never both, so the parser
        // reports only one fault even for a body that has several.
        const std::variant<functions::StaffInvitation, ErrorKind> parsed = functions::parseStaffInvitation(body);
        // The two outcomes need different checks, because only a refusal has a kind to compare. If
        // a body that should be refused is accepted, std::get throws and the test stops at that
        // row. In the other branch, holds_alternative asks just whether the body was accepted; the
        // values are looked at in the next test. The gtest macros are built so that they can stand
        // as branches without braces.
        if (c.refusal)
            EXPECT_EQ(std::get<ErrorKind>(parsed), *c.refusal) << c.body;
        else
            EXPECT_TRUE(std::holds_alternative<functions::StaffInvitation>(parsed)) << c.body;
    }
}

// One body with a peculiarity in nearly every field shows how the parser cleans its input: text is
// trimmed, the address lowered, blank text dropped, repeated stores merged. It is the accepting
// counterpart of the test above, where the faults are refused instead of repaired.
TEST(InviteStaff, BodyIsReadInTheFormTheStatementsBind)
{
    // A fresh UUID in lower case and without braces, 36 characters long. This is the spelling
    // expected back in storeIds, so it can be used both as input and as the expected value.
    const QString store = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The padding around email, name and job title must go, and the phone number is nothing but
    // padding. The same store is given twice, once in capitals, to show that ids are compared as
    // UUIDs and not as text. The role "owner" is there because it must not be taken over, and
    // company_id because its presence must not get the body refused.
    const QJsonObject body{{"email", " Anna@Example.com "},
                           {"name", "  Anna  "},
                           {"system_role", "owner"},
                           {"phone_number", "   "},
                           {"job_title", " Cassa "},
                           {"store_ids", QJsonArray{store, store.toUpper()}},
                           {"company_id", QUuid::createUuid().toString(QUuid::WithoutBraces)}};
    // The plain object converts to the optional that the parser takes, so no wrapping is needed
    // here as it was in the table test.
    const auto parsed = functions::parseStaffInvitation(body);
    // ASSERT and not EXPECT: after a refusal there would be no invitation to read, and std::get on
    // the next line would throw.
    ASSERT_TRUE(std::holds_alternative<functions::StaffInvitation>(parsed));
    // Refers into parsed, which lives until the end of the test, so nothing is copied.
    const functions::StaffInvitation &invitation = std::get<functions::StaffInvitation>(parsed);
    EXPECT_EQ(invitation.email, QStringLiteral("anna@example.com"));
    // Only trimmed. Unlike the address, the name keeps its capital letter.
    EXPECT_EQ(invitation.name, QStringLiteral("Anna"));
    // The body asked for "owner" and gets "user": the role is replaced without a refusal, so a
    // caller cannot obtain an owner through an invitation.
    EXPECT_EQ(invitation.systemRole, "user");
    // Three spaces trim down to nothing, and that has to become an absent value and not an empty
    // text, so that a blank form field counts as no phone number.
    EXPECT_EQ(invitation.phoneNumber, std::nullopt);
    // Held as optional bytes, in contrast to the name above, which is compared as a QString. The
    // expected value is wrapped in the optional so that both sides have the same type.
    EXPECT_EQ(invitation.jobTitle, std::optional<QByteArray>("Cassa"));
    // The body has no key for this, so the check fixes the default: an invitation is active unless
    // told otherwise.
    EXPECT_TRUE(invitation.active);
    // No id was sent, which is valid and leaves the member unset. An id that is present but
    // malformed is refused, as the table in the previous test shows.
    EXPECT_EQ(invitation.memberId, std::nullopt);
    // The list is already in PostgreSQL's array notation, ids between braces, ready to be bound as
    // one parameter. The two spellings of the store leave a single entry in lower case: {id} and
    // not {id,ID}.
    EXPECT_EQ(invitation.storeIds, ('{' + store + '}').toUtf8());
    // Counts the stores after duplicates are merged, so it is 1 for the two strings sent. It has
    // to agree with the number of ids inside storeIds.
    EXPECT_EQ(invitation.storeCount, 1);
}
