#pragma once
// Settings pointing at the local test server and a fresh signing key, plus helpers to
// write signed manifest entries the way the maker's packaging step does.
#include <gtest/gtest.h>

#include "https_test_server.h"
#include "test_signer.h"
#include "updates/update_package.h"
#include "updates/version_check.h"

namespace vf::test {

class UpdateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok()) << "the test server could not start";
        settings.manifest_url = server.url("/manifest.json");
        settings.default_pages = {{"mac", "https://127.0.0.1/mac.html"},
                                  {"windows", "https://127.0.0.1/win.html"}};
        settings.messages_url = server.url("/feed?action=mesajlar&product=fenzo");
        settings.allowed_hosts = {"127.0.0.1"};
        settings.public_key_hex = signer.public_hex();
        settings.signed_tag = "test update statement";
        settings.tls = server.client_tls();
    }

    // A package for the body at that path, signed for the version and platform key.
    WebJson signed_entry(const QByteArray& body, const QString& path, const std::string& version,
                         const std::string& key = "mac") const {
        UpdatePackage p;
        p.url = server.url(path);
        p.sha256 = sha256_hex(body.toStdString());
        p.size = body.size();
        p.signature = encode_hex(signer.sign(signed_message(version, key, p, settings.signed_tag)));
        return WebJson{
            {"url", p.url}, {"sha256", p.sha256}, {"size", p.size}, {"signature", p.signature}};
    }

    UpdatePackage package_of(const WebJson& entry) const {
        return parse_package(entry, settings.allowed_hosts).value();
    }

    HttpsTestServer server;
    TestSigner signer;
    UpdateSettings settings;
};

}  // namespace vf::test
