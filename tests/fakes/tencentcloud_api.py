#!/usr/bin/env python3
"""A loopback stand-in for DNSPod's API 3.0 endpoint (Tencent Cloud API 3.0, version 2021-03-23).

It answers DescribeRecordList and ModifyDynamicDNS the way the documentation describes them (the
latter takes an IPv4 or IPv6 address as Value: https://cloud.tencent.com/document/api/1427/56158;
here it must be one of the record's own type, else InvalidParameter.RecordValueInvalid), and
checks every request's TC3-HMAC-SHA256 signature with its own code (Python's hmac and hashlib,
following Tencent Cloud's "Signature v3" page), sharing nothing with the program's: a request
signed wrongly is answered with AuthFailure.SignatureFailure, as the API does.

usage: tencentcloud_api.py --secret-id ID --secret-key KEY
                           [--record DOMAIN,NAME,VALUE[,TYPE[,LINE[,LINE_ID]]]]...
                           [--fail DOMAIN=CODE[@ACTION]]... [--lifetime SECONDS]

  --record   a record of DOMAIN (TYPE "A", LINE "默认" and LINE_ID "0" unless given); ids are
             given in order from 1376209877 on. A domain without a record of the name and type
             asked for answers ResourceNotFound.NoDataOfRecord.
  --fail     DOMAIN's calls (or its ACTION calls alone) answer the error CODE once the signature
             is checked; CODE "malformed" answers a reply cut off in the middle of its JSON.
  --lifetime the most seconds it runs (default 600): a bound for a test that dies without
             stopping it. It also stops as soon as its parent process has gone.

It listens on 127.0.0.1 at a port the system chooses and prints "ready <port>" on a line of its
own once it accepts connections; nothing else is ever written to standard output. Requests:

  POST /            (or "POST http://<host>/" through a proxy) an API call; the Host header
                    that is signed is the one received.
  GET /calls        every POST so far, as a JSON array of {"action", "host", "domain", "code",
                    "body"}: code "" for an answer without error.
  GET /count        {"DescribeRecordList": n, "ModifyDynamicDNS": n, "other": n}: the calls
                    received, signature right or wrong.
"""

import argparse
import datetime
import hashlib
import hmac
import http.server
import ipaddress
import json
import os
import sys
import threading
import time
import urllib.parse
import uuid

VERSION = "2021-03-23"
SERVICE = "dnspod"
ACTIONS = ("DescribeRecordList", "ModifyDynamicDNS")
MAX_SKEW = 300  # seconds: "Timestamp 和服务器时间相差不得超过五分钟"


class State:
    def __init__(self, records, failures):
        self.lock = threading.Lock()
        self.records = records  # list of dicts
        self.failures = failures  # {(domain, action or ""): code}
        self.calls = []
        self.counts = {"DescribeRecordList": 0, "ModifyDynamicDNS": 0, "other": 0}


def sha256_hex(data):
    return hashlib.sha256(data).hexdigest()


def hmac_sha256(key, text):
    return hmac.new(key, text.encode("utf-8"), hashlib.sha256).digest()


def parse_authorization(text):
    """{'algorithm', 'secret_id', 'date', 'service', 'terminator', 'signed_headers', 'signature'},
    or None when the header is not of the documented form."""
    algorithm, _, rest = text.partition(" ")
    fields = {}
    for part in rest.split(","):
        name, sep, value = part.strip().partition("=")
        if not sep:
            return None
        fields[name] = value
    if set(fields) != {"Credential", "SignedHeaders", "Signature"}:
        return None
    credential = fields["Credential"].split("/")
    if len(credential) != 4:
        return None
    return {
        "algorithm": algorithm,
        "secret_id": credential[0],
        "date": credential[1],
        "service": credential[2],
        "terminator": credential[3],
        "signed_headers": fields["SignedHeaders"],
        "signature": fields["Signature"],
    }


def check_signature(headers, body, secret_id, secret_key, now):
    """The error code for a request whose signature is missing or wrong, or None."""
    authorization = headers.get("Authorization")
    if authorization is None:
        return "AuthFailure.InvalidAuthorization"
    auth = parse_authorization(authorization)
    if auth is None or auth["algorithm"] != "TC3-HMAC-SHA256":
        return "AuthFailure.InvalidAuthorization"
    if auth["secret_id"] != secret_id:
        return "AuthFailure.SecretIdNotFound"
    try:
        timestamp = int(headers.get("X-TC-Timestamp", ""))
    except ValueError:
        return "AuthFailure.InvalidAuthorization"
    if abs(now - timestamp) > MAX_SKEW:
        return "AuthFailure.SignatureExpire"
    date = datetime.datetime.fromtimestamp(timestamp, datetime.timezone.utc).strftime("%Y-%m-%d")
    if auth["date"] != date or auth["service"] != SERVICE or auth["terminator"] != "tc3_request":
        return "AuthFailure.SignatureFailure"
    names = auth["signed_headers"].split(";")
    if "content-type" not in names or "host" not in names or names != sorted(names):
        return "AuthFailure.SignatureFailure"
    canonical_headers = ""
    for name in names:
        value = headers.get(name)
        if value is None:
            return "AuthFailure.SignatureFailure"
        canonical_headers += "%s:%s\n" % (name, value.strip().lower())
    canonical_request = "\n".join(
        ["POST", "/", "", canonical_headers, auth["signed_headers"], sha256_hex(body)])
    credential_scope = "%s/%s/tc3_request" % (date, SERVICE)
    string_to_sign = "\n".join([
        "TC3-HMAC-SHA256", str(timestamp), credential_scope,
        sha256_hex(canonical_request.encode("utf-8"))])
    key = ("TC3" + secret_key).encode("utf-8")
    for part in (date, SERVICE, "tc3_request"):
        key = hmac_sha256(key, part)
    expected = hmac.new(key, string_to_sign.encode("utf-8"), hashlib.sha256).hexdigest()
    if not hmac.compare_digest(expected, auth["signature"]):
        return "AuthFailure.SignatureFailure"
    return None


def error_reply(code):
    messages = {
        "AuthFailure.SignatureFailure":
            "The provided credentials could not be validated. "
            "Please check your signature is correct.",
        "AuthFailure.SignatureExpire": "Signature expired.",
        "ResourceNotFound.NoDataOfRecord": "记录列表为空。",
    }
    return {"Error": {"Code": code, "Message": messages.get(code, "Scripted failure: " + code)}}


def describe_record_list(state, request):
    domain = request.get("Domain")
    subdomain = request.get("Subdomain")
    record_type = request.get("RecordType")
    with state.lock:
        found = [r for r in state.records if r["domain"] == domain and
                 (subdomain is None or r["name"] == subdomain) and
                 (record_type is None or r["type"] == record_type)]
        found = [dict(r) for r in found]
    if not found:
        return error_reply("ResourceNotFound.NoDataOfRecord")
    items = [{
        "RecordId": r["id"], "Value": r["value"], "Status": "ENABLE",
        "UpdatedOn": "2024-03-01 22:41:12", "Name": r["name"], "Line": r["line"],
        "LineId": r["line_id"], "Type": r["type"], "Weight": None, "MonitorStatus": "",
        "Remark": "", "TTL": r.get("ttl", 600), "MX": 0, "DefaultNS": False,
    } for r in found]
    return {
        "RecordCountInfo": {"SubdomainCount": 1, "ListCount": len(items),
                            "TotalCount": len(items)},
        "RecordList": items,
    }


def is_address_of_type(record_type, value):
    """Whether `value` is an address that a record of `record_type` ("A", "AAAA") holds."""
    kinds = {"A": ipaddress.IPv4Address, "AAAA": ipaddress.IPv6Address}
    if record_type not in kinds:
        return False
    try:
        kinds[record_type](value)
    except ValueError:
        return False
    return True


def modify_dynamic_dns(state, request):
    record_id = request.get("RecordId")
    if not isinstance(record_id, int) or isinstance(record_id, bool):
        return error_reply("InvalidParameter.RecordIdInvalid")
    if not isinstance(request.get("Value"), str) or not isinstance(request.get("RecordLine"), str):
        return error_reply("MissingParameter")
    with state.lock:
        for record in state.records:
            if record["domain"] == request.get("Domain") and record["id"] == record_id:
                if record["name"] != request.get("SubDomain", "@"):
                    return error_reply("InvalidParameter.SubdomainInvalid")
                line_id = request.get("RecordLineId")
                if line_id is not None and line_id != record["line_id"]:
                    return error_reply("InvalidParameter.RecordLineInvalid")
                if line_id is None and request["RecordLine"] != record["line"]:
                    return error_reply("InvalidParameter.RecordLineInvalid")
                if not is_address_of_type(record["type"], request["Value"]):
                    return error_reply("InvalidParameter.RecordValueInvalid")
                # Without a Ttl the record takes the domain's default TTL, as the API documents.
                ttl = request.get("Ttl", 600)
                if not isinstance(ttl, int) or isinstance(ttl, bool) or ttl < 1:
                    return error_reply("InvalidParameter.TTLInvalid")
                record["value"] = request["Value"]
                record["ttl"] = ttl
                return {"RecordId": record_id}
    return error_reply("InvalidParameter.RecordIdInvalid")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "tencentcloud-api-fake"

    def log_message(self, *args):
        pass  # standard error stays quiet; GET /calls tells what came

    def send_json(self, value):
        self.send_body(json.dumps(value, ensure_ascii=False).encode("utf-8"))

    def send_body(self, data, content_type="application/json"):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def path_only(self):
        return urllib.parse.urlsplit(self.path).path or "/"

    def do_GET(self):
        state = self.server.state
        with state.lock:
            if self.path_only() == "/calls":
                value = list(state.calls)
            elif self.path_only() == "/count":
                value = dict(state.counts)
            else:
                value = None
        if value is None:
            self.send_error(404)
        else:
            self.send_json(value)

    def do_POST(self):
        state = self.server.state
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        action = self.headers.get("X-TC-Action", "")
        with state.lock:
            state.counts[action if action in ACTIONS else "other"] += 1
        if self.path_only() != "/":
            self.send_error(404)
            return
        try:
            request = json.loads(body.decode("utf-8"))
            if not isinstance(request, dict):
                request = {}
        except (UnicodeDecodeError, ValueError):
            request = None
        domain = request.get("Domain", "") if request else ""

        code = check_signature(self.headers, body, self.server.secret_id,
                               self.server.secret_key, time.time())
        if code is None and self.headers.get("X-TC-Version") != VERSION:
            code = "NoSuchVersion"
        if code is None and action not in ACTIONS:
            code = "InvalidAction"
        if code is None and request is None:
            code = "InvalidParameter"
        if code is None:
            with state.lock:
                code = (state.failures.get((domain, action)) or
                        state.failures.get((domain, "")))
        if code == "malformed":
            self.record(action, domain, code, body)
            self.send_body(b'{"Response": {"RecordList": [{"RecordId": 1376209877, "Name": "')
            return
        if code is not None:
            response = error_reply(code)
        elif action == "DescribeRecordList":
            response = describe_record_list(state, request)
        else:
            response = modify_dynamic_dns(state, request)
        response["RequestId"] = str(uuid.uuid4())
        self.record(action, domain, response.get("Error", {}).get("Code", ""), body)
        self.send_json({"Response": response})

    def record(self, action, domain, code, body):
        with self.server.state.lock:
            self.server.state.calls.append({
                "action": action, "host": self.headers.get("Host", ""), "domain": domain,
                "code": code, "body": body.decode("utf-8", errors="replace"),
            })


def parse_args(argv):
    parser = argparse.ArgumentParser(description="Loopback stand-in for DNSPod's API 3.0")
    parser.add_argument("--secret-id", required=True)
    parser.add_argument("--secret-key", required=True)
    parser.add_argument("--record", action="append", default=[])
    parser.add_argument("--fail", action="append", default=[])
    parser.add_argument("--lifetime", type=float, default=600)
    args = parser.parse_args(argv)
    records = []
    for i, text in enumerate(args.record):
        parts = text.split(",")
        if len(parts) < 3 or len(parts) > 6:
            parser.error("--record takes DOMAIN,NAME,VALUE[,TYPE[,LINE[,LINE_ID]]]: " + text)
        parts += ["A", "默认", "0"][len(parts) - 3:]
        records.append({"id": 1376209877 + i, "domain": parts[0], "name": parts[1],
                        "value": parts[2], "type": parts[3], "line": parts[4],
                        "line_id": parts[5]})
    failures = {}
    for text in args.fail:
        domain, sep, code = text.partition("=")
        if not sep or not code:
            parser.error("--fail takes DOMAIN=CODE[@ACTION]: " + text)
        code, _, action = code.partition("@")
        failures[(domain, action)] = code
    return args, records, failures


def main(argv):
    args, records, failures = parse_args(argv)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.state = State(records, failures)
    server.secret_id = args.secret_id
    server.secret_key = args.secret_key
    parent = os.getppid()
    deadline = time.monotonic() + args.lifetime

    def watch():
        while os.getppid() == parent and time.monotonic() < deadline:
            time.sleep(0.2)
        server.shutdown()

    threading.Thread(target=watch, daemon=True).start()
    sys.stdout.write("ready %d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever(poll_interval=0.1)
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
