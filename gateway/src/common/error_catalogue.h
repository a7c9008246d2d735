#pragma once

#include <QString>

#include <span>

namespace korvan::gateway {

// The service whose wire format an error is written in.
enum class ErrorService { Rest, Auth, Storage, FunctionPlatform, Function };

// How a function platform error names itself in its body: by its code, or by its HTTP status as a number.
enum class BodyCode { Name, Status };

// Every refusal the gateway words itself, one per row of the catalogue. The database's own failures keep
// PostgreSQL's words and are not here.
enum class ErrorKind {
    RestParse,
    RestInvalidBody,
    RestInvalidRange,
    RestUnknownColumn,
    RestUndefinedColumn,
    RestUnknownRelation,
    RestNoRelationship,
    RestAmbiguousEmbed,
    RestUnknownFunction,
    RestUnexposedSchema,
    RestSingularity,
    RestMissingWhere,
    RestLimitWithoutOrder,
    RestEmbedNotSelected,
    RestInvalidEmbedFilter,
    RestToManyOrder,
    RestPutFilters,
    RestPutPayload,
    RestPutLimits,
    RestInvalidPreferences,
    RestUnsupportedMethod,
    RestUnsupportedMediaType,
    RestJwt,
    RestQueryNotText,
    RestPoolTimeout,
    RestStatementTimeout,
    RestConnectFailed,
    RestOutcomeUnknown,
    RestTooLarge,

    AuthBadJson,
    AuthWeakPassword,
    AuthPasswordTooLong,
    AuthInvalidEmail,
    AuthNotAdmin,
    AuthUserNotFound,
    AuthEmailExists,
    AuthOtpExpired,
    AuthOverEmailRateLimit,
    AuthOverRequestRateLimit,
    AuthMetadataTooLarge,
    AuthRedirectTooLong,
    AuthNotFound,
    AuthNoAuthorization,
    AuthUnreadableJwt,
    AuthMissingSubClaim,
    AuthSubClaimNotUuid,
    AuthTokenUserMissing,
    AuthTokenSessionMissing,
    AuthUnsupportedGrant,
    AuthMissingEmailOrPhone,
    AuthInvalidCredentials,
    AuthEmailNotConfirmed,
    AuthUserBanned,
    AuthRefreshTokenNotFound,
    AuthRefreshTokenUsed,
    AuthSessionNotFound,
    AuthSignupNeedsPassword,
    AuthUserAlreadyExists,
    AuthUnsupportedLogoutScope,
    AuthSamePassword,
    AuthUserIdNotUuid,
    AuthBadBanDuration,
    AuthBadLinkType,
    AuthLinkUserNotFound,
    AuthVerifyNeedsType,
    AuthVerifyNeedsToken,
    AuthNulCharacter,
    AuthControlCharacter,
    AuthInvisibleCharacter,
    AuthUnexpected,

    StorageObjectNotFound,
    StorageBucketNotFound,
    StorageDuplicate,
    StorageAccessDenied,
    StorageInvalidKey,
    StorageInvalidBucketName,
    StorageInvalidRequest,
    StorageInvalidJwt,
    StorageInvalidBearer,
    StorageInvalidSignature,
    StorageEntityTooLarge,
    StorageInvalidMimeType,
    StorageRouteNotFound,
    StorageInternal,

    FunctionNotFound,
    FunctionMethodNotAllowed,
    FunctionMissingAuthorization,
    FunctionInvalidJwt,
    FunctionWorkerError,

    ResetPasswordBadBody,
    ResetPasswordBadEmail,
    ResetPasswordTooMany,

    InviteNotSignedIn,
    InviteBadBody,
    InviteMissingEmail,
    InviteBadEmail,
    InviteBadMember,
    InviteBadStore,
    InviteNulCharacter,
    InviteBadPhone,
    InviteBadName,
    InviteBadJobTitle,
    InviteNotAllowed,
    InviteAdminNotAllowed,
    InviteOtherCompany,
    InviteMemberNotFound,
    InviteMemberJoined,
    InviteMemberOtherAddress,
    InviteStoreNotFound,
    InviteTooMany,

    MessageEmailNotSignedIn,
    MessageWhatsAppNotSignedIn,
    MessageBadBody,
    MessageBadEmail,
    MessageEmailIncomplete,
    MessageEmailMultiline,
    MessageEmailNul,
    MessageBadPhone,
    MessageEmptyText,
    MessageWhatsAppNul,
    MessageNotStaff,
    MessageTooMany,
    MessageDeliveryFailed,

    UploadLinkNotSignedIn,
    UploadLinkBadParent,
    UploadLinkOtherCompany,
    UploadNotPost,
    UploadLinkRefused,
    UploadTooMany,
    UploadNoFileName,
    UploadEmptyFile,
    UploadFileTooLarge,
    UploadParentRefuses,
    UploadNotSaved,
};

// One row of the catalogue: the answer's HTTP status (for storage, the status its body reports), the code on the
// wire (a name the function's own refusals keep only here), storage's short `error`, and the message, whose %1, %2
// ... the request's own words fill.
struct CataloguedError
{
    ErrorKind kind;
    ErrorService service;
    int status;
    const char *code;
    const char *message;
    const char *title = "";
    BodyCode bodyCode = BodyCode::Name;
};

[[nodiscard]] std::span<const CataloguedError> errorCatalogue();
[[nodiscard]] const CataloguedError &catalogued(ErrorKind kind);
// The message as written in the catalogue, its place markers still open.
[[nodiscard]] QString catalogueMessage(ErrorKind kind);
[[nodiscard]] QString catalogueCode(ErrorKind kind);

} // namespace korvan::gateway
