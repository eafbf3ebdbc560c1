"""Verifies an OAuth 1.0 HMAC-SHA1 request with oauthlib, the standard procedure.

Reads one JSON object from stdin: method, uri, authorization (header value),
body, content_type, client_secret, token_secret. Prints "OK", or "BAD" and the
signature base string oauthlib computed.
"""
import json
import sys

from oauthlib.common import Request
from oauthlib.oauth1.rfc5849 import signature, utils

r = json.load(sys.stdin)
headers = {"Authorization": r["authorization"]}
if r.get("content_type"):
    headers["Content-Type"] = r["content_type"]
request = Request(r["uri"], http_method=r["method"], body=r.get("body") or None, headers=headers)
params = signature.collect_parameters(uri_query=request.uri_query, body=request.body, headers=request.headers,
                                      exclude_oauth_signature=True)
request.params = params
oauth = dict((k, utils.unescape(v)) for k, v in utils.parse_authorization_header(r["authorization"]))
request.signature = oauth["oauth_signature"]
ok = signature.verify_hmac_sha1(request, r["client_secret"], r["token_secret"])
if ok:
    print("OK")
else:
    norm = signature.normalize_parameters(params)
    base = signature.signature_base_string(r["method"], signature.base_string_uri(r["uri"]), norm)
    print("BAD " + base)
