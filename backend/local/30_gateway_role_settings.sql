-- Settings of the role the gateway logs in as. Role settings apply at login, not at the per-request
-- SET ROLE, so they go on `authenticator`. The API's queries are short and run under access rules
-- the planner cannot cost well; compiling them just in time only adds latency.
alter role authenticator set jit = off;
